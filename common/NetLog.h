#pragma once

#include <cstdint>

#include <wx/log.h>

class Message;

// The log target of the harness server: every line goes on to the target
// that was active before (the server window's), and also, as a log message
// "Server: " + text, to the controller on connection 0 of the channel end.
// Lines logged while no controller is connected are not kept for later.
//
// Becomes the active target on construction; on destruction the previous
// target is active again. Main thread only.
class NetLog : public wxLogInterposer {
 public:
  // `channel` is not owned; it must outlive this target, or be taken away
  // first with SetChannel(nullptr).
  explicit NetLog(Message* channel);

  void SetChannel(Message* channel) { channel_ = channel; }

  // The message type a line of `level` is sent as.
  static uint32_t GetMessageType(wxLogLevel level);

 protected:
  void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

 private:
  Message* channel_;
  bool sending_ = false;
};
