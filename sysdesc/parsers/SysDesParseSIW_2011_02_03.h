#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2009_10_02.h"

// From this release on the video page lists "Video Adapter" items with
// their memory sizes.
class SysDesParseSIW_2011_02_03 : public SysDesParseSIW_2009_10_02 {
 public:
  explicit SysDesParseSIW_2011_02_03(Xml2Document& document);

  // Always writes "graphics"; an adapter goes in only when its three memory
  // sizes read as "<number> MB ...".
  void AddGraphicsFromReport() override;

 protected:
  void InitPaths() override;
};
