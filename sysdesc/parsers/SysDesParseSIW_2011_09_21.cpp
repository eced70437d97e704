/*
 * Builds this release's parser by handing the document to its parent's constructor, adding
 * nothing.
 */
#include "sysdesc/parsers/SysDesParseSIW_2011_09_21.h"

SysDesParseSIW_2011_09_21::SysDesParseSIW_2011_09_21(Xml2Document& document) : SysDesParseSIW_2011_07_21(document) {}
