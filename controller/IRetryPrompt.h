#pragma once

#include <functional>
#include <memory>

#include <wx/string.h>

// What the retry offer ends with; the toolkit's OK, Cancel and Abort ids.
constexpr int DIALOG_RESULT_RETRY = 5100;
constexpr int DIALOG_RESULT_CANCEL = 5101;
constexpr int DIALOG_RESULT_ABORT = 5115;

// The offer to retry a failed run from its last checkpoint, shown modally
// while the event loop keeps running. Main thread only.
class IRetryPrompt {
 public:
  IRetryPrompt() = default;
  virtual ~IRetryPrompt() = default;
  IRetryPrompt(const IRetryPrompt&) = delete;
  IRetryPrompt& operator=(const IRetryPrompt&) = delete;

  // Returns one of the DIALOG_RESULT_ values once the offer has ended.
  virtual int ShowModal() = 0;
  // Whether the offer is being shown.
  virtual bool IsShown() const = 0;
  // Ends a shown offer with `result`.
  virtual void EndWithResult(int result) = 0;
};

// Makes the offer: caption, error text, seconds until the retry starts by
// itself, and seconds per step of the count-down.
using RetryPromptFactory = std::function<std::unique_ptr<IRetryPrompt>(
    const wxString& title, const wxString& message, int seconds, int step)>;
