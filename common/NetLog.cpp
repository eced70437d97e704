/*
 * Passes each log record on to the previously active target, then, when the level passes this
 * target's filter and a controller is connected on connection 0, posts it over the channel as a
 * log-type record whose "msg" key holds the text prefixed with "Server: ".
 */
#include "common/NetLog.h"

#include "common/Message.h"
#include "common/MessageTypes.h"

NetLog::NetLog(Message* channel) : channel_(channel) {}

// Fatal errors and errors go as error, warnings as warning, info and debug as verbose, and every
// other level as info.
uint32_t NetLog::GetMessageType(wxLogLevel level) {
  switch (level) {
    case wxLOG_FatalError:
    case wxLOG_Error:
      return LOG_MESSAGE_ERROR;
    case wxLOG_Warning:
      return LOG_MESSAGE_WARNING;
    case wxLOG_Info:
    case wxLOG_Debug:
      return LOG_MESSAGE_VERBOSE;
    default:
      return LOG_MESSAGE_INFO;
  }
}

void NetLog::DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) {
  wxLog* previous = GetOldLog();
  if (previous != nullptr && IsPassingMessages()) previous->LogRecord(level, msg, info);
  if (!IsEnabled() || level > GetLogLevel()) return;
  // A send that fails logs a line itself, which must not be sent again.
  if (sending_ || channel_ == nullptr || !channel_->IsConnected(0)) return;
  sending_ = true;
  MessageData record(GetMessageType(level));
  record.SetString("msg", "Server: " + msg);
  channel_->Send(record, true, 0);
  sending_ = false;
}
