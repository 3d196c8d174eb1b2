/*
 * Carries a listed entry's fields between Windows' find data and a FindRecord, in both directions.
 * The two ToFindData overloads share one template, in which the type of the destination array
 * picks the ANSI or the UTF-16 CopyText. Times pass through FileTimeValue and ToFileTime, which
 * undo each other, while the file size stays in its two 32-bit halves throughout.
 */
#include "plugin/find_data_win.h"

#include <cwchar>
#include <iterator>
#include <string>

#include "base/codepage.h"
#include "base/utf.h"
#include "columns/host_buffer.h"

namespace lirobox {
namespace {

// Copies a UTF-8 text into a fixed array of the host's form, cut to fit with
// its terminating zero (never between the two halves of a surrogate pair).
template <std::size_t N>
void CopyText(char (&to)[N], const std::string& text) {
  CopyCut(Utf8ToAnsi(text), to, N);
}
template <std::size_t N>
void CopyText(WCHAR (&to)[N], const std::string& text) {
  CopyCut(Utf8ToWide(text), reinterpret_cast<char16_t*>(to), N);
}

template <class FindData>
void ToFindDataOf(const FindRecord& record, FindData& findData) {
  findData.dwFileAttributes = record.Attributes;
  findData.ftCreationTime = ToFileTime(record.CreationTime);
  findData.ftLastAccessTime = ToFileTime(record.LastAccessTime);
  findData.ftLastWriteTime = ToFileTime(record.LastWriteTime);
  findData.nFileSizeHigh = record.SizeHigh;
  findData.nFileSizeLow = record.SizeLow;
  // For a record not read from the file these three fields keep what the host's structure already
  // held.
  if (record.FromFile) {
    findData.dwReserved0 = record.Reserved0;
    findData.dwReserved1 = record.Reserved1;
    CopyText(findData.cAlternateFileName, record.AlternateName);
  }
  CopyText(findData.cFileName, record.FileName);
}

}  // namespace

uint64_t FileTimeValue(const FILETIME& time) {
  // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 2 give
  // 4294967298.
  return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME ToFileTime(uint64_t time) {
  FILETIME f;
  f.dwLowDateTime = static_cast<DWORD>(time);
  f.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return f;
}

void FromFindData(const WIN32_FIND_DATAW& findData, FindRecord& record) {
  record.Attributes = findData.dwFileAttributes;
  record.CreationTime = FileTimeValue(findData.ftCreationTime);
  record.LastAccessTime = FileTimeValue(findData.ftLastAccessTime);
  record.LastWriteTime = FileTimeValue(findData.ftLastWriteTime);
  record.SizeHigh = findData.nFileSizeHigh;
  record.SizeLow = findData.nFileSizeLow;
  record.Reserved0 = findData.dwReserved0;
  record.Reserved1 = findData.dwReserved1;
  // The 8.3 name up to its zero, and never its array's last unit.
  const wchar_t* alternate = findData.cAlternateFileName;
  // The array has 14 units, so at most 13 are scanned and the scan ends inside it even without a
  // zero.
  const std::size_t most = std::size(findData.cAlternateFileName) - 1;
  record.AlternateName = WcharToUtf8(std::wstring_view(alternate, wcsnlen(alternate, most)));
}

void ToFindData(const FindRecord& record, WIN32_FIND_DATAA& findData) { ToFindDataOf(record, findData); }

void ToFindData(const FindRecord& record, WIN32_FIND_DATAW& findData) { ToFindDataOf(record, findData); }

}  // namespace lirobox
