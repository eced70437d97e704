/*
 * Builds this release's parser by handing the document to its parent's constructor, adding
 * nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2012_01_25.h"

SysDesParseSIW_2012_01_25::SysDesParseSIW_2012_01_25(Xml2Document& document) : SysDesParseSIW_2011_10_29b(document) {}
