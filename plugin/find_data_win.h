#pragma once
// The host's find data (WIN32_FIND_DATAA and WIN32_FIND_DATAW) to and from
// the panel's FindRecord, and FILETIME to and from one 64-bit value: the one
// place where a listed entry's fields meet Windows' structure. Windows only.

#include <windows.h>

#include <cstdint>

#include "plugin/plugin_platform.h"

namespace lirobox {

uint64_t FileTimeValue(const FILETIME& time);
FILETIME ToFileTime(uint64_t time);

// What Windows reported for a file (FindFirstFileW) into the record: every
// field but FileName and FromFile.
void FromFindData(const WIN32_FIND_DATAW& findData, FindRecord& record);

// The record into the host's find data, names in the host's form (ANSI or
// UTF-16), cut to fit with their terminating zero. Reserved0, Reserved1 and
// the 8.3 name are written only for a record from the file.
void ToFindData(const FindRecord& record, WIN32_FIND_DATAA& findData);
void ToFindData(const FindRecord& record, WIN32_FIND_DATAW& findData);

}  // namespace lirobox
