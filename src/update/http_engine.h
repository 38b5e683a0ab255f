// An HTTP/1.1 client message engine without a transport: it queues a GET request for the caller
// to send and parses the response bytes the caller feeds back, reporting through hooks.
#pragma once

#include "net/socket_data_queue.h"

#include <cstdint>

class vesk_http_data_processor_oline {
public:
  // Hooks: a result of 0 from any of them is fatal for the engine.
  typedef int (*message_received_fn)(void *user, vesk_http_data_processor_oline *engine);
  typedef int (*message_complete_fn)(void *user, vesk_http_data_processor_oline *engine, int64_t body_bytes);
  typedef int (*content_data_fn)(void *user, const char *bytes, int count);
  typedef void (*connection_close_fn)(void *user);
  // Source of request body bytes; a GET has none.
  typedef int (*content_body_get_tx_data_fn)(void *user, char *buffer, int capacity);

  enum { line_capacity = 6000 };
  enum { chunk_size_line = 1, chunk_data = 2, chunk_line_after_data = 3 };
  enum {
    type_text_plain = 1,
    type_text_html = 2,
    type_form_urlencoded = 10,
    type_xml = 11,
    type_rss_xml = 12,
    type_json = 13,
    type_octet_stream = 14,
    type_other = 99,
  };

  vesk_http_data_processor_oline();
  vesk_http_data_processor_oline(const vesk_http_data_processor_oline &) = delete;
  vesk_http_data_processor_oline &operator=(const vesk_http_data_processor_oline &) = delete;

  // 1 when the request is queued. The request asks the server to close after its response, and
  // the engine stops (calling the connection close hook) once that response is complete.
  int start_http_GET(const char *host, const char *path);
  // Request bytes copied out; 0 when none are pending; -1 for a capacity below 1 or a failed engine.
  int take_outgoing_data(char *buffer, int capacity);
  // 1 all bytes used, 0 the engine stopped (connection to be closed), -1 failure.
  int process_received_data(const char *bytes, int count);

  // Version code of a status line's first word: 10 for 1.0, 11 for 1.1, 20 for others.
  static int try_extract_http_version_number(const char *word);
  static int content_type_code(const char *word);
  // 0 accepted, 1 bad first line, 2 bad header field.
  int header_line_parse(const char *line);

  // Hooks and their shared user data, set before start_http_GET.
  message_received_fn on_message_received = nullptr;
  message_complete_fn on_message_complete = nullptr;
  content_data_fn on_content_data_received = nullptr;
  connection_close_fn on_connection_close = nullptr;
  content_body_get_tx_data_fn on_content_body_get_tx_data = nullptr;
  void *user_data = nullptr;

  vesk_socket_data_queue outgoing{-1};
  char method[16] = "";
  int request_sent = 0;
  int fatal = 0;
  int stopped = 0;
  int body_phase = 0;

  char line[line_capacity];
  int line_length = 0;
  // The CR or LF that may still pair with the next byte; 0 when none is pending.
  char pending_terminator = 0;
  int line_counter = 0;
  int message_in_progress = 0;
  // After the last chunk: lines up to the next empty one are the trailer.
  int skipping_trailer = 0;

  char first_line[6000] = "";
  char version_text[32] = "";
  int version_code = 20;
  int status_code = 0;
  char reason[256] = "";
  // -1 when not given.
  int64_t content_length = -1;
  int content_type = 0;
  char transfer_coding[256] = "";
  int chunked = 0;
  int chunk_state = chunk_size_line;
  int64_t chunk_bytes_left = 0;
  int64_t body_bytes_received = 0;
  // Set by "Connection: close" in a response, and by a request of ours, which asks for the same.
  int close_after_message = 0;

private:
  // Takes bytes into the line; returns how many were used and sets *complete when a line ended.
  int assemble_line(const char *bytes, int count, bool *complete);
  int header_phase_line();
  int body_chunked(const char *bytes, int count, int *used);
  int body_plain(const char *bytes, int count, int *used);
  bool body_follows() const;
  // Message complete hook and the connection close that a "Connection: close" asked for.
  int finish_message();
  void reset_message();
  int fail();
};
