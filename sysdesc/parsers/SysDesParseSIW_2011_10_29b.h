#pragma once

#include "sysdesc/parsers/SysDesParseSIW_2011_10_29a.h"

// Reports of this release read like those of the one before; the class is
// there so that the release is recognised.
class SysDesParseSIW_2011_10_29b : public SysDesParseSIW_2011_10_29a {
 public:
  explicit SysDesParseSIW_2011_10_29b(Xml2Document& document);
};
