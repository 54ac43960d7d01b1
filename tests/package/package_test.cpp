// The Debian package as cpack builds it from this tree: what it holds, what
// it declares, that a provider's program builds against the header and the
// library it ships, through its pkg-config file, and that it is a package
// Debian's tools accept: stripped programs with their symbols in
// velxfr-dbgsym, copyright, changelog and manual pages, lintian clean.
#include <elf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace velxfr::test {
namespace {

namespace fs = std::filesystem;

// stdout of argv, whole; "" when it does not start.
std::string output_of(const std::vector<std::string>& argv) {
    // Only what the tool printed comes back. Its exit status is not looked at, so a tool that
    // fails halfway shows up through missing text in the caller's checks.
    ChildProcess child;
    if (!child.start(argv)) return {};
    // The loop puts a newline after each line it reads, the last one included, so callers can end
    // a search with "\n" to pin the end of a line. The 120 seconds are the wait for one line, not
    // for the whole run.
    std::string out;
    while (auto line = child.read_line(std::chrono::seconds(120))) out += *line + "\n";
    return out;
}

// A plain substring search, blind to line and word borders. Callers add a newline or blanks to the
// part when a longer name must not match.
bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// What the package test needs of an ELF file: its section names and its GNU
// build ID in hex. nullopt for anything that is not a whole 64-bit ELF file.
struct ElfFile {
    std::set<std::string> sections;
    // Two lower-case hex digits for each byte; stays empty when the file has no build ID note.
    std::string build_id;
};

// Reads the whole file into memory, then checks the header, the section table, the name table and
// each section against the file's size before using them. One bad section rejects the file, so a
// result describes sections that all lie within it.
std::optional<ElfFile> read_elf(const fs::path& path) {
    // A file that cannot be read becomes an empty string, which the size test below turns into
    // nullopt.
    const std::string bytes = read_file(path).value_or("");
    Elf64_Ehdr header{};
    // The size test has to come first: the magic and the class byte are read only once a full
    // header is known to be there.
    if (bytes.size() < sizeof header || bytes.compare(0, SELFMAG, ELFMAG) != 0 || bytes[EI_CLASS] != ELFCLASS64)
        return std::nullopt;
    std::memcpy(&header, bytes.data(), sizeof header);
    // Compares by subtraction because offset + size could wrap around for a corrupt header. In a
    // file of 100 bytes, offset 90 with size 20 fails, as only 10 bytes are left.
    const auto in_file = [&](std::uint64_t offset, std::uint64_t size) {
        return offset <= bytes.size() && size <= bytes.size() - offset;
    };
    // The entry size must match because section() steps through the table by sizeof(Elf64_Shdr). A
    // file with no sections is refused here too, since no name table index is below zero.
    if (header.e_shentsize != sizeof(Elf64_Shdr) || !in_file(header.e_shoff, header.e_shnum * sizeof(Elf64_Shdr)) ||
        header.e_shstrndx >= header.e_shnum)
        return std::nullopt;
    // Does no check of its own; i must be below e_shnum, which the test above and the loop below
    // ensure. It copies the entry out, so the table need not be aligned in the buffer.
    const auto section = [&](std::size_t i) {
        Elf64_Shdr s{};
        std::memcpy(&s, bytes.data() + header.e_shoff + i * sizeof s, sizeof s);
        return s;
    };
    const Elf64_Shdr names = section(header.e_shstrndx);
    if (!in_file(names.sh_offset, names.sh_size)) return std::nullopt;
    ElfFile elf;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr s = section(i);
        // A SHT_NOBITS section, such as .bss, has a size but takes no bytes in the file, so it
        // counts as 0 here. Without that, sound files would be rejected, above all debug files,
        // where the stripped-out sections keep their sizes.
        if (s.sh_name >= names.sh_size || !in_file(s.sh_offset, s.sh_type == SHT_NOBITS ? 0 : s.sh_size))
            return std::nullopt;
        // Reads up to the next NUL. Should the name table lack its last one, the string's own
        // terminator still ends the read.
        const std::string name(bytes.c_str() + names.sh_offset + s.sh_name);
        elf.sections.insert(name);
        Elf64_Nhdr note{};
        if (name != ".note.gnu.build-id" || s.sh_size < sizeof note) continue;
        std::memcpy(&note, bytes.data() + s.sh_offset, sizeof note);
        // The descriptor follows the note's name, which is padded to a multiple of 4. For the name
        // "GNU" with its NUL, 4 bytes, that gives 12 + 4 = 16.
        const std::size_t desc = sizeof note + ((note.n_namesz + 3) & ~3U);
        if (desc + note.n_descsz > s.sh_size) return std::nullopt;
        for (std::size_t b = 0; b < note.n_descsz; ++b) {
            char hex[3];
            // The cast keeps bytes from 0x80 up from being sign-extended: 0xab as a negative char
            // would print as ffffffab, cut to "ff" by the buffer.
            std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(bytes[s.sh_offset + desc + b]));
            elf.build_id += hex;
        }
    }
    return elf;
}

// Builds the packages once for the whole suite and shares them through static members, since a
// cpack run for each test would be slow. Tests read the packages and the unpacked trees and must
// leave them unchanged for the others.
class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work = new TempDir("velxfr-package");
        const std::string log = output_of({VELXFR_CPACK, "-G", "DEB", "-B", work->path().string(), "--config",
                                           std::string(VELXFR_BINARY_DIR) + "/CPackConfig.cmake"});
        // Takes the packages by extension, so no version or architecture is spelled out here.
        // extension() gives the part from the last dot, which keeps .deb and .ddeb apart.
        for (const auto& e : fs::directory_iterator(work->path())) {
            if (e.path().extension() == ".deb") deb = new fs::path(e.path());
            if (e.path().extension() == ".ddeb") dbgsym = new fs::path(e.path());
        }
        // Only prints what cpack said; the failure itself is raised by SetUp in each test.
        if (deb == nullptr || dbgsym == nullptr) std::fprintf(stderr, "cpack made no packages:\n%s", log.c_str());
    }
    static void TearDownTestSuite() {
        delete deb;
        delete dbgsym;
        delete work;
        // Back to null, so that a repeated run of the suite in the same process cannot mistake an
        // old pointer for a new package.
        deb = nullptr;
        dbgsym = nullptr;
        work = nullptr;
    }
    // A failed assertion here keeps the test body from running, which is why the tests dereference
    // deb and dbgsym without checking them.
    void SetUp() override {
        ASSERT_NE(deb, nullptr) << "no .deb was built";
        ASSERT_NE(dbgsym, nullptr) << "no velxfr-dbgsym .ddeb was built";
    }
    // The package unpacked into its own folder under the work folder.
    static fs::path unpacked(const fs::path& package) {
        // Named after the package file, so the program and debug packages unpack side by side.
        const fs::path root = work->path() / (package.filename().string() + ".root");
        // The first test to ask unpacks the package and later ones reuse the tree, so no test
        // depends on another having run before it.
        if (!fs::exists(root)) {
            EXPECT_EQ(run_program({VELXFR_DPKG_DEB, "-x", package.string(), root.string()}), 0);
        }
        return root;
    }
    static std::string field(const fs::path& package, const char* name) {
        std::string value = output_of({VELXFR_DPKG_DEB, "-f", package.string(), name});
        // Drops the newline that output_of put after the last line. The test for empty matters, as
        // pop_back on an empty string is undefined.
        if (!value.empty()) value.pop_back();
        return value;
    }

    static TempDir* work;
    static fs::path* deb;
    static fs::path* dbgsym;
};
TempDir* Package::work = nullptr;
fs::path* Package::deb = nullptr;
fs::path* Package::dbgsym = nullptr;

TEST_F(Package, HoldsTheDistributionFolderUnderOptAndNothingOfTheTests) {
    const std::string files = output_of({VELXFR_DPKG_DEB, "-c", deb->string()});
    // The newline after each path pins its end, so a longer file name that merely begins the same
    // way does not count.
    for (const char* f :
         {"./opt/velxfr/VELXFR.SO", "./opt/velxfr/XFRCALL.SO", "./opt/velxfr/SETUPXF", "./opt/velxfr/FILEAUD.SO",
          "./opt/velxfr/XFRGAUGE.SO", "./opt/velxfr/TLSCHK.SO", "./opt/velxfr/NOTEPAD.EXE", "./opt/velxfr/libvelftp.so",
          "./opt/velxfr/libvelpanels.so", "./opt/velxfr/SRVLIST.SO", "./opt/velxfr/ftpmanual.html",
          "./opt/velxfr/include/xfrcall.h", "./usr/share/pkgconfig/xfrcall.pc"})
        EXPECT_TRUE(has(files, std::string(f) + "\n")) << f << "\n" << files;
    // No newline here: these parts may not turn up anywhere in any packaged path.
    for (const char* f : {"xfrdemo", "_test", "xfrcall_probe", "send_with_xfrcall", "SENDAUD"})
        EXPECT_FALSE(has(files, f)) << f << "\n" << files;
    // The menu program comes with its desktop entry, icon and launcher script.
    const bool menu = fs::exists(fs::path(VELXFR_DIST_DIR) / "XFRMENU");
    // Equality works both ways: with XFRMENU in the distribution folder all four files must be
    // packaged, without it none may be.
    EXPECT_EQ(has(files, "./opt/velxfr/XFRMENU\n"), menu);
    EXPECT_EQ(has(files, "./usr/share/applications/velxfr.desktop\n"), menu);
    EXPECT_EQ(has(files, "./usr/share/icons/hicolor/scalable/apps/velxfr.svg\n"), menu);
    EXPECT_EQ(has(files, "./usr/bin/velxfr\n"), menu);
}

TEST_F(Package, DeclaresItsNameAndTheLibrariesItNeeds) {
    const std::string info = output_of({VELXFR_DPKG_DEB, "-I", deb->string()});
    EXPECT_TRUE(has(info, "Package: velxfr\n")) << info;
    EXPECT_TRUE(has(info, "Architecture: amd64")) << info;
    // Matching by substring also accepts a suffixed package name, such as libssl3t64 for libssl3.
    for (const char* dep : {"libssl3", "libqt6widgets6", "libstdc++6"})
        EXPECT_TRUE(has(info, dep)) << dep << "\n" << info;
    // View Log needs an editor or the desktop's opener to show the history log.
    EXPECT_TRUE(has(info, "Recommends: xdg-utils, mousepad | gnome-text-editor")) << info;
}

TEST_F(Package, ProgramsAreStrippedAndTheirSymbolsAreInTheDebugPackage) {
    const fs::path root = unpacked(*deb);
    const fs::path symbols = unpacked(*dbgsym);
    // Counts the ELF files found, so the test cannot pass by looping over a tree that holds none.
    int programs = 0;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        // is_regular_file follows links, so links are ruled out separately; otherwise a linked
        // library would be checked twice and counted twice.
        if (!e.is_regular_file() || e.is_symlink()) continue;
        const std::optional<ElfFile> elf = read_elf(e.path());
        if (!elf) continue;
        ++programs;
        const std::string name = fs::relative(e.path(), root).string();
        EXPECT_FALSE(elf->sections.contains(".symtab")) << name << " keeps its symbol table";
        EXPECT_FALSE(elf->sections.contains(".comment")) << name;
        for (const std::string& s : elf->sections) EXPECT_FALSE(s.starts_with(".debug_")) << name << " keeps " << s;
        EXPECT_TRUE(elf->sections.contains(".gnu_debuglink")) << name;
        // An assertion, not an expectation, because the substr calls below split the ID after two
        // digits and need something left for the file name: abcdef is looked up as ab/cdef.debug.
        ASSERT_GT(elf->build_id.size(), 2U) << name << " has no build ID";
        const fs::path debug =
            symbols / "usr/lib/debug/.build-id" / elf->build_id.substr(0, 2) / (elf->build_id.substr(2) + ".debug");
        const std::optional<ElfFile> debug_elf = read_elf(debug);
        ASSERT_TRUE(debug_elf) << name << ": no " << debug;
        EXPECT_TRUE(debug_elf->sections.contains(".debug_info")) << debug;
    }
    EXPECT_GE(programs, 10);
    EXPECT_EQ(field(*dbgsym, "Package"), "velxfr-dbgsym");
    // The dependency is on exactly this version, because the symbols are found by build ID and fit
    // only the programs they were split from.
    EXPECT_EQ(field(*dbgsym, "Depends"), "velxfr (= " + field(*deb, "Version") + ")");
    // The debug package's documentation is the main package's.
    EXPECT_EQ(fs::read_symlink(symbols / "usr/share/doc/velxfr-dbgsym"), "velxfr");
}

TEST_F(Package, CarriesDebiansCopyrightChangelogAndManualPages) {
    const fs::path root = unpacked(*deb);
    const fs::path doc = root / "usr/share/doc/velxfr";
    const std::string copyright = read_file(doc / "copyright").value_or("");
    EXPECT_TRUE(copyright.starts_with("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"))
        << copyright;
    EXPECT_TRUE(has(copyright, "\nLicense: Expat\n")) << copyright;

    // The changelog's latest entry is the version packaged, a Debian revision on top of ours.
    const std::string version = field(*deb, "Version");
    // The dash closes the version: with VELXFR_VERSION 1.2, a package version 1.2-1 passes and
    // 1.20-1 does not.
    EXPECT_TRUE(version.starts_with(std::string(VELXFR_VERSION) + "-")) << version;
    const std::string changelog = output_of({VELXFR_GZIP, "-dc", (doc / "changelog.Debian.gz").string()});
    EXPECT_TRUE(changelog.starts_with("velxfr (" + version + ") ")) << changelog;

    for (const char* page : {"velxfr.1.gz", "SETUPXF.1.gz"}) {
        const std::string text = output_of({VELXFR_GZIP, "-dc", (root / "usr/share/man/man1" / page).string()});
        // Also fails when gzip gave nothing, a case the next check would let through, since an
        // empty text has no placeholder in it.
        EXPECT_TRUE(text.starts_with(".TH ")) << page;
        EXPECT_FALSE(has(text, "@VELXFR_")) << page << " has a name left unfilled";
    }
    EXPECT_TRUE(fs::exists(root / "usr/share/lintian/overrides/velxfr"));
}

TEST_F(Package, RemovingItLeavesEveryUsersDataAlone) {
    // No maintainer script: dpkg -r and --purge remove the package's own files only.
    const std::string info = output_of({VELXFR_DPKG_DEB, "-I", deb->string()});
    // The blanks around the name make it match as a word of its own in dpkg-deb's list of control
    // files.
    for (const char* script : {"preinst", "postinst", "prerm", "postrm"})
        EXPECT_FALSE(has(info, std::string(" ") + script + " ")) << script << "\n" << info;
    const std::string files = output_of({VELXFR_DPKG_DEB, "-c", deb->string()});
    EXPECT_FALSE(has(files, "./home/")) << files;
    EXPECT_FALSE(has(files, "./etc/")) << files;
}

TEST_F(Package, LintianFindsNoErrorsOrWarnings) {
    if (std::string(VELXFR_LINTIAN).empty()) GTEST_SKIP() << "no lintian (scripts/install-deps installs it)";
    // --show-overrides prints the overridden tags as "O:" lines, which the last check needs, and a
    // display limit of 0 lifts the cap on repeated tags so that none is left out of the report.
    const std::string report =
        output_of({VELXFR_LINTIAN, "--show-overrides", "--tag-display-limit", "0", deb->string(), dbgsym->string()});
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
    // The overrides were read and used: lintian ran, and it ran on our files.
    EXPECT_TRUE(has(report, "O: velxfr: dir-or-file-in-opt [opt/velxfr/XFRCALL.SO]")) << report;
}

TEST_F(Package, AProviderProgramBuildsWithItsPkgConfigFile) {
    if (std::string(VELXFR_PKG_CONFIG).empty()) GTEST_SKIP() << "no pkg-config";
    const fs::path root = unpacked(*deb);
    // The package's own paths, read inside the unpacked tree.
    ASSERT_EQ(::setenv("PKG_CONFIG_PATH", (root / "usr/share/pkgconfig").c_str(), 1), 0);
    // pkg-config puts this folder in front of the -I and -L paths it prints, so /opt/velxfr in the
    // .pc file turns into the unpacked tree. Both variables must be set before the child starts,
    // and they are unset right after so that later child processes do not inherit them.
    ASSERT_EQ(::setenv("PKG_CONFIG_SYSROOT_DIR", root.c_str(), 1), 0);
    const std::string flags = output_of({VELXFR_PKG_CONFIG, "--cflags", "--libs", "xfrcall"});
    ::unsetenv("PKG_CONFIG_PATH");
    ::unsetenv("PKG_CONFIG_SYSROOT_DIR");
    EXPECT_TRUE(has(flags, "-I" + (root / "opt/velxfr/include").string())) << flags;
    // The -l: form names the library file exactly; plain -l would look for a name beginning with
    // lib.
    EXPECT_TRUE(has(flags, "-l:XFRCALL.SO")) << flags;

    const fs::path program = work->path() / "send_with_xfrcall";
    const std::string source = std::string(VELXFR_SOURCE_DIR) + "/examples/send_with_xfrcall.c";
    // Strict C89 with warnings as errors, so a C++ or later C construct in the shipped header
    // breaks this build.
    std::vector<std::string> cc{VELXFR_C_COMPILER, "-std=c89", "-pedantic", "-Wall", "-Werror"};
    // Splits the configured flags at white space, so a single flag cannot contain a blank.
    std::istringstream build_flags(VELXFR_C_FLAGS);
    for (std::string f; build_flags >> f;) cc.push_back(f);
    // The paths are given directly; the text pkg-config printed is checked above but not passed
    // on. The library stands after the source because a linker may resolve symbols from left to
    // right.
    cc.insert(cc.end(), {source, "-o", program.string(), "-I" + (root / "opt/velxfr/include").string(),
                         "-L" + (root / "opt/velxfr").string(), "-l:XFRCALL.SO"});
    EXPECT_EQ(run_program(cc), 0);
    EXPECT_TRUE(fs::exists(program));
}

}  // namespace
}  // namespace velxfr::test
