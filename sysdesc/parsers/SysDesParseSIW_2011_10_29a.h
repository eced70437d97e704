#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_09_21.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2011_10_29a : public SysDesParseSIW_2011_09_21 {
 public:
  explicit SysDesParseSIW_2011_10_29a(Xml2Document& document);
};
