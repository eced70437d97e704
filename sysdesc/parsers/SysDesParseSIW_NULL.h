#pragma once

#include "sysdesc/parsers/SysDesParse.h"

// Stands in when a description holds no report: the resolution is
// "Unknown" and no graphics come from it.
class SysDesParseSIW_NULL : public SysDesParse {
 public:
  explicit SysDesParseSIW_NULL(Xml2Document& document);

  wxString GetCurrentResolution() override;
  void AddGraphicsFromReport() override;

 protected:
  void InitPaths() override;
};
