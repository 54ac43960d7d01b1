/* Session option numbers for velftp_set_option, and the result codes the
   library itself reports through velftp_last_result_code when a failure is
   not a server reply (server replies keep their three-digit code).

   After every logon the engine sets, in this order:

     velftp_set_option(h, VELFTP_SET_DATA_CONNECTION, VELFTP_DATA_PASSIVE);
     velftp_set_option(h, VELFTP_SET_CLEAR_STATUS, 0);    (no value)
     velftp_transfer_type(h, VELFTP_TYPE_ASCII);         (again before every put and get)
     velftp_set_option(h, VELFTP_SET_KEEP_ALIVE, 1);
     velftp_set_option(h, VELFTP_SET_BUFFER_SIZE, 16384);

   velftp_set_option returns 0, or -1 for an unknown option or value (the
   last reply text then says which). */
#ifndef VELFTP_OPTIONS_H
#define VELFTP_OPTIONS_H

/* How data connections are made. Only passive mode exists: EPSV first, PASV
   when the server lacks EPSV, and always to the control connection's peer
   address, whatever address PASV names. Any other value is refused. */
#define VELFTP_SET_DATA_CONNECTION 1
#define VELFTP_DATA_PASSIVE 0

/* No value: forgets the statistics of the last transfer, so that
   velftp_transfer_status reports zeros until the next put or get. */
#define VELFTP_SET_CLEAR_STATUS 2

/* 1: TCP keep-alive probes on the control connection, which lies idle while
   a long transfer runs (firewalls drop idle connections); 0: off. */
#define VELFTP_SET_KEEP_ALIVE 3

/* The TLS record size of a put over TLS: bytes handed to TLS per write,
   512 to 1048576 (16384 fills one record). A plain put reads the file 64
   KiB at a time and writes each block whole (ASCII: up to 128 KiB with its
   CR LF) whatever this says; network receives of a get always take up to
   256 KiB at a time. */
#define VELFTP_SET_BUFFER_SIZE 4
#define VELFTP_BUFFER_SIZE_MIN 512
#define VELFTP_BUFFER_SIZE_MAX 1048576

/* Seconds allowed for every wait of the session (connect sets it from its
   time-out argument), 1 to 3600. */
#define VELFTP_SET_TIMEOUT 5

/* Result codes of failures found by the library, not by the server. */
#define VELFTP_ERROR_ARGUMENT 1001        /* bad handle, argument or state */
#define VELFTP_ERROR_CONNECT 1002         /* the server cannot be reached */
#define VELFTP_ERROR_TIMEOUT 1003         /* the server did not answer in time */
#define VELFTP_ERROR_CONNECTION_LOST 1004 /* the server closed or reset a connection */
#define VELFTP_ERROR_PROTOCOL 1005        /* a reply the library cannot understand */
#define VELFTP_ERROR_TLS 1006             /* TLS refused, failed or not verified */
#define VELFTP_ERROR_LOCAL_FILE 1007      /* the local file cannot be read or written */
#define VELFTP_ERROR_NOT_CONNECTED 1008   /* the session has no connection */
#define VELFTP_ERROR_BUSY 1009            /* not allowed while a transfer runs */
#define VELFTP_ERROR_HOST_NOT_FOUND 1010  /* the server's name cannot be resolved */
#define VELFTP_ERROR_SHORT_TRANSFER 1011  /* a get confirmed by the server brought less than it announced */

#endif
