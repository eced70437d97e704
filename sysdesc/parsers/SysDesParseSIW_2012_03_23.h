#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2012_01_25.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2012_03_23 : public SysDesParseSIW_2012_01_25 {
 public:
  explicit SysDesParseSIW_2012_03_23(Xml2Document& document);
};
