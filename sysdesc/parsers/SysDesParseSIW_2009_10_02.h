#pragma once

#include "sysdesc/parsers/SysDesParse.h"

// The first report release, and the reader of reports whose release is
// missing or unknown. Its video page lists "Display Adapter" items without
// memory sizes.
class SysDesParseSIW_2009_10_02 : public SysDesParse {
 public:
  explicit SysDesParseSIW_2009_10_02(Xml2Document& document);

  // The "Current Resolution" item of the video page's "Monitor" item, its
  // Value as written; "" when the report has none.
  wxString GetCurrentResolution() override;
  // One "graphics" item per "Display Adapter", sizes "Unknown"; nothing at
  // all without a video page.
  void AddGraphicsFromReport() override;

 protected:
  void InitPaths() override;
};
