#include "base/picture_win.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>
#include <climits>

#include "base/image_kind.h"

namespace lirobox {
namespace {

// Pictures beyond this many pixels are refused rather than decoded: 16384 x
// 16384 takes 1 GB as 32-bit pixels.
constexpr uint64_t kMostPixels = uint64_t{64} * 1024 * 1024;

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (p_ != nullptr) p_->Release();
  }
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* Get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread while it lives, when it was not yet initialised;
// a thread already in COM (of either kind) is left as it is.
class ComForThisCall {
 public:
  ComForThisCall() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // S_OK and S_FALSE both count one initialisation that CoUninitialize
    // balances; RPC_E_CHANGED_MODE means the thread is in COM already.
    balance_ = SUCCEEDED(hr);
  }
  ComForThisCall(const ComForThisCall&) = delete;
  ComForThisCall& operator=(const ComForThisCall&) = delete;
  ~ComForThisCall() {
    if (balance_) CoUninitialize();
  }

 private:
  bool balance_ = false;
};

std::optional<DecodedPicture> Decode(std::string_view bytes) {
  ComRef<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.Out())))) {
    return std::nullopt;
  }
  ComRef<IStream> stream;
  *stream.Out() = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<UINT>(bytes.size()));
  if (stream.Get() == nullptr) return std::nullopt;
  ComRef<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.Out()))) {
    return std::nullopt;
  }
  ComRef<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.Out()))) return std::nullopt;
  UINT width = 0, height = 0;
  if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0 ||
      width > INT_MAX / 4 || height > INT_MAX ||
      uint64_t{width} * height > kMostPixels) {
    return std::nullopt;
  }
  ComRef<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return std::nullopt;
  }
  DecodedPicture picture;
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
  picture.Pixels.resize(size_t{width} * height);
  const UINT stride = width * 4;
  const UINT size = static_cast<UINT>(picture.Pixels.size() * 4);
  if (FAILED(converter->CopyPixels(nullptr, stride, size,
                                   reinterpret_cast<BYTE*>(picture.Pixels.data())))) {
    return std::nullopt;
  }
  return picture;
}

}  // namespace

std::optional<DecodedPicture> DecodePicture(std::string_view bytes) {
  if (ImageKindOf(bytes).empty() || !ImageLooksWhole(bytes)) return std::nullopt;
  if (bytes.size() > UINT_MAX) return std::nullopt;
  ComForThisCall com;
  return Decode(bytes);
}

SIZE FitInto(int width, int height, int box_width, int box_height, bool enlarge) {
  const int64_t w = std::max(width, 1), h = std::max(height, 1);
  const int64_t bw = std::max(box_width, 1), bh = std::max(box_height, 1);
  if (!enlarge && w <= bw && h <= bh) return SIZE{static_cast<LONG>(w), static_cast<LONG>(h)};
  int64_t fw = 0, fh = 0;
  if (w * bh >= h * bw) {  // the width decides
    fw = bw;
    fh = (h * bw + w / 2) / w;
  } else {
    fh = bh;
    fw = (w * bh + h / 2) / h;
  }
  return SIZE{static_cast<LONG>(std::clamp<int64_t>(fw, 1, bw)),
              static_cast<LONG>(std::clamp<int64_t>(fh, 1, bh))};
}

HBITMAP ScaledBitmap(const DecodedPicture& picture, int box_width, int box_height, bool enlarge,
                     COLORREF background) {
  if (picture.Width <= 0 || picture.Height <= 0 ||
      picture.Pixels.size() != size_t(picture.Width) * size_t(picture.Height)) {
    return nullptr;
  }
  const SIZE size = FitInto(picture.Width, picture.Height, box_width, box_height, enlarge);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = size.cx;
  info.bmiHeader.biHeight = -size.cy;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return nullptr;
  }
  auto* out = static_cast<uint32_t*>(bits);
  const uint64_t back_r = GetRValue(background), back_g = GetGValue(background),
                 back_b = GetBValue(background);
  const int64_t sw = picture.Width, sh = picture.Height, tw = size.cx, th = size.cy;
  // Each target pixel averages the source pixels its area covers: columns
  // [x * sw / tw, (x + 1) * sw / tw), at least one (the same for rows). Colours
  // are weighted by their alpha, and what the alpha leaves open shows the
  // background.
  for (int64_t y = 0; y < th; ++y) {
    const int64_t y0 = y * sh / th;
    const int64_t y1 = std::max(y0 + 1, (y + 1) * sh / th);
    for (int64_t x = 0; x < tw; ++x) {
      const int64_t x0 = x * sw / tw;
      const int64_t x1 = std::max(x0 + 1, (x + 1) * sw / tw);
      uint64_t r = 0, g = 0, b = 0, a = 0;
      for (int64_t sy = y0; sy < y1; ++sy) {
        const uint32_t* row = picture.Pixels.data() + sy * sw;
        for (int64_t sx = x0; sx < x1; ++sx) {
          const uint32_t p = row[sx];
          const uint64_t pa = p >> 24;
          a += pa;
          r += ((p >> 16) & 0xFF) * pa;
          g += ((p >> 8) & 0xFF) * pa;
          b += (p & 0xFF) * pa;
        }
      }
      const uint64_t n = static_cast<uint64_t>((x1 - x0) * (y1 - y0));
      const uint64_t whole = 255 * n;  // full alpha over every covered pixel
      const uint64_t open = whole - a;
      // Each sum is colour * alpha; the background fills the alpha left open.
      const auto blend = [&](uint64_t sum, uint64_t back) {
        return static_cast<uint32_t>((sum + back * open + whole / 2) / whole);
      };
      out[y * tw + x] = 0xFF000000u | (blend(r, back_r) << 16) | (blend(g, back_g) << 8) |
                        blend(b, back_b);
    }
  }
  GdiFlush();
  return bitmap;
}

}  // namespace lirobox
