#!/usr/bin/python3
"""Writes the demo's sample data files into tools/demo/data/.

Each record is one line of fixed length ending in CR LF, as the agency's
software writes them. Only the positions FILEAUD reads carry meaning (record
kind tag, trailer count, date key, submission marker); the rest is sample
text so that the files look like something an office would send.

    /usr/bin/python3 tools/demo/make-samples.py
"""
import pathlib

DATA = pathlib.Path(__file__).resolve().parent / "data"
DATE = "20240311"
AGENCY = "000452100"

CLIENTS = [
    ("100000101", "ALVAREZ, MARIA"), ("100000102", "BROOKS, DAVID"),
    ("100000103", "CHEN, LILY"), ("100000104", "DUBOIS, ANDRE"),
    ("100000105", "EKWUEME, GRACE"), ("100000106", "FISCHER, JONAS"),
    ("100000107", "GARCIA, ROSA"), ("100000108", "HASSAN, OMAR"),
]


def record(length, *fields):
    """fields: (position from 1, text) pairs."""
    rec = [" "] * length
    for pos, text in fields:
        rec[pos - 1:pos - 1 + len(text)] = list(text)
    assert len(rec) == length
    return "".join(rec)


def write(folder, name, records):
    path = DATA / folder / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes("".join(r + "\r\n" for r in records).encode("ascii"))


def case_file(tags, with_header, date=DATE):
    """Case records (450): tag in 23, count in 24-31, date in 395-402."""
    recs = []
    if with_header:
        recs.append(record(450, (1, AGENCY), (12, "01"), (23, "H"), (24, "DEMO AGENCY CASE FILE")))
    for i, tag in enumerate(tags):
        cid, name = CLIENTS[i % len(CLIENTS)]
        recs.append(record(450, (1, AGENCY), (12, "01"), (14, cid), (23, tag), (24, name),
                           (395, date), (440, "00001")))
    count = len(recs) + 1  # the records of the file, the trailer included
    recs.append(record(450, (1, AGENCY), (12, "01"), (23, "T"), (24, "%08d" % count)))
    return recs


def serv_file():
    """SERV/MH Billable (450): header tag 'A', details 'S' or 'D'; position 47
    'D' makes a detail Service Reporting, anything else Medicaid Billing."""
    recs = [record(450, (1, AGENCY), (12, "01"), (23, "A"), (24, "DEMO AGENCY SERVICES"))]
    for i, (tag, p47) in enumerate([("S", "D"), ("S", "D"), ("S", "D"), ("D", "M"), ("D", "M"), ("S", "M")]):
        cid, name = CLIENTS[i]
        recs.append(record(450, (1, AGENCY), (12, "01"), (14, cid), (23, tag), (24, name[:20]),
                           (47, p47), (48, "H2015"), (60, "0004.00"), (357, DATE)))
    recs.append(record(450, (1, AGENCY), (12, "01"), (23, "T"), (24, "%08d" % (len(recs) + 1))))
    return recs


def ffs_file(kind, tag_pos, count_pos, date_pos, details, count_off_by=0):
    """FFS PROV, BILL, INCOME (400): a header with "HEADER " in 24-30, details,
    a trailer with "TRAILER" at tag_pos and a 7-digit count at count_pos
    (count_off_by makes the count wrong, for a file that fails its check)."""
    recs = [record(400, (1, AGENCY), (24, "HEADER "), (40, "DEMO AGENCY " + kind))]
    for i in range(details):
        cid, name = CLIENTS[i % len(CLIENTS)]
        fields = [(1, AGENCY), (10, cid), (date_pos, DATE), (300 if date_pos != 280 else 320, name)]
        if tag_pos == 24:
            fields.append((24, "DETAIL "))
        else:
            fields += [(24, "%07d" % (i + 1)), (tag_pos, "DETAIL "), (60, "%09.2f" % (125.5 * (i + 1)))]
        recs.append(record(400, *fields))
    trailer = [(1, AGENCY), (tag_pos, "TRAILER"), (count_pos, "%07d" % (len(recs) + 1 + count_off_by))]
    recs.append(record(400, *trailer))
    return recs


def voucher_file(vouchers):
    """FFS VOUCHER (130): "TRAILER" in 16-22, its 7-digit count in 23-29."""
    recs = [record(130, (1, "V%014d" % (240311000 + i)), (16, "VOUCHER"), (23, DATE),
                   (31, "%011.2f" % (480.25 * (i + 1)))) for i in range(vouchers)]
    recs.append(record(130, (1, "V99999999999999"), (16, "TRAILER"), (23, "%07d" % (len(recs) + 1))))
    return recs


# The Case file comes without a header: FILEAUD puts one in front and raises
# the trailer's count, which shows the conversion to VELCASE.TRN.
write("upload", "CASE.DAT", case_file(["A", "A", "A", "A", "A", "B", "B", "M", "M", "D", "P", "Q"], False))
write("upload", "SERVICE.DAT", serv_file())
write("upload", "PROVIDER.DAT", ffs_file("PROVIDERS", 24, 31, 365, 4))
write("upload", "BILLING.DAT", ffs_file("BILLING", 46, 53, 346, 8))
write("upload", "INCOME.DAT", ffs_file("INCOME", 46, 53, 280, 3))
# Results waiting on the server for the receive side.
write("results", "CASE.RSL", case_file(["A", "A", "B", "M"], True, "20240308"))
write("results", "VOUCHER.RSL", voucher_file(5))
# A provider result whose trailer counts one record too many: the receive
# reports the verification error, deletes the local copy and leaves the data
# set on the server.
write("results", "PROVIDER.RSL", ffs_file("PROVIDERS", 24, 31, 365, 3, count_off_by=1))
