#include "metadata/file_analysis.h"

namespace lirobox {

Mp3Analysis AnalyseMp3(File& file, int64_t size, Mp3Parts parts, TextForms forms) {
  Mp3Analysis a;
  a.mpeg_loaded = a.mpeg.Load(file, size, forms);
  if (parts == Mp3Parts::Audio) return a;
  if (a.mpeg.FirstFrame.Found) {
    // TMPEGaudio loads ID3v2, then ID3v1, then the audio, each only after
    // the one before succeeded: a frame means both tags loaded.
    a.id3v1_loaded = a.id3v2_loaded = true;
  } else {
    a.id3v2_loaded = a.id3v2.Load(file, size, forms);
    a.id3v1_loaded = a.id3v1.Load(file, size);
  }
  return a;
}

Mp3Analysis AnalyseMp3(const std::string& path, Mp3Parts parts, TextForms forms) {
  File file;
  if (!file.Open(path, OpenMode::Read)) return Mp3Analysis{};
  Mp3Analysis a = AnalyseMp3(file, file.Size(), parts, forms);
  if (!file.Close()) a.id3v1_loaded = a.id3v2_loaded = a.mpeg_loaded = false;
  return a;
}

}  // namespace lirobox
