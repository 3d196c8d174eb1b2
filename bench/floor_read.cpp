// The floor: opens each file once and reads the byte ranges that liroinfo
// --length reads (TMPEGaudio::Load with its two tag readers), and nothing
// else is done with them:
//   - the first 10 bytes (the ID3v2 header);
//   - when they begin an ID3v2 tag of version 2, 3 or 4 that fits in the
//     file: each frame header and up to 500 bytes of its content, until a
//     byte that cannot begin a frame id or the end of the tag;
//   - the last 128 bytes (the ID3v1 block);
//   - 3,458 bytes at the end of the ID3v2 tag (the first window);
//   - when that window holds no "Xing" or "VBRI": the 3,458 bytes that end
//     at the end of the file, or 128 bytes before it after an ID3v1 tag.
// The middle window (read only when no frame is found in the first) is left
// out: the corpus has none of those files. The analysis opens the file once
// per reader; this program opens it once.
//   floor_read LISTFILE
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "list_file.h"

namespace {

constexpr int64_t kWindow = 3458;
constexpr int64_t kFrameContent = 500;

uint64_t checksum = 0;

bool ReadAt(int fd, unsigned char* buf, int64_t n, int64_t offset) {
  if (offset < 0) return false;
  ssize_t got = pread(fd, buf, static_cast<size_t>(n), offset);
  if (got > 0) checksum += buf[0] + buf[got - 1];
  return got == n;
}

int64_t Syncsafe(const unsigned char* b) {
  return (int64_t{b[0]} << 21) + (int64_t{b[1]} << 14) + (int64_t{b[2]} << 7) + b[3];
}

void ReadFrames(int fd, int major, int64_t tag_size) {
  const int header = major == 2 ? 6 : 10;
  unsigned char h[10];
  unsigned char content[kFrameContent];
  int64_t pos = 10;
  while (pos < tag_size) {
    if (!ReadAt(fd, h, header, pos)) return;
    if (h[0] < 'A' || h[0] > 'Z') return;
    int64_t size;
    if (major == 2) {
      size = (int64_t{h[3]} << 16) | (h[4] << 8) | h[5];
    } else if (major == 4) {
      size = Syncsafe(h + 4);
    } else {
      size = (int64_t{h[4]} << 24) | (h[5] << 16) | (h[6] << 8) | h[7];
    }
    int64_t start = pos + header;
    int64_t n = size < kFrameContent ? size : kFrameContent;
    if (!ReadAt(fd, content, n, start)) return;
    pos = start + size;
  }
}

void ReadFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  const int64_t file_size = st.st_size;
  unsigned char head[10];
  int64_t tag_size = 0;
  if (ReadAt(fd, head, 10, 0) && std::memcmp(head, "ID3", 3) == 0) {
    tag_size = Syncsafe(head + 6) + 10 + ((head[5] & 0x10) ? 10 : 0);
    if (tag_size > file_size) tag_size = 0;
    if (tag_size > 0 && head[3] >= 2 && head[3] <= 4) ReadFrames(fd, head[3], tag_size);
  }
  unsigned char block[128];
  bool id3v1 = ReadAt(fd, block, 128, file_size - 128) && std::memcmp(block, "TAG", 3) == 0;
  static unsigned char window[kWindow];
  pread(fd, window, kWindow, tag_size);
  checksum += window[0];
  if (!memmem(window, kWindow, "Xing", 4) && !memmem(window, kWindow, "VBRI", 4)) {
    ReadAt(fd, window, kWindow, file_size - (id3v1 ? 128 : 0) - kWindow);
  }
  close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor_read LISTFILE\n");
    return 2;
  }
  size_t files = 0;
  for (const std::string& path : ReadList(argv[1])) {
    ReadFile(path);
    ++files;
  }
  std::printf("%zu files, checksum %llu\n", files, static_cast<unsigned long long>(checksum));
  return 0;
}
