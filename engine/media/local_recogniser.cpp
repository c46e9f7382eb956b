#include "engine/media/local_recogniser.hpp"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <exception>
#include <functional>
#include <mutex>
#include <opencv2/barcode.hpp>
#include <opencv2/img_hash.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#include <opencv2/wechat_qrcode.hpp>
#include <thread>

#include "engine/core/log.hpp"
#include "engine/core/text.hpp"
#include "engine/media/face_scales.hpp"
#include "engine/media/opencv_image.hpp"

namespace vessik::media {

namespace fs = std::filesystem;

namespace {

/// Per-thread face cascades: a cascade may not be shared between threads.
struct ThreadTools {
  cv::CascadeClassifier faces;
  fs::path facesFolder;
  bool facesTried = false;
};

ThreadTools& threadTools() {
  thread_local ThreadTools tools;
  return tools;
}

/// What reads text and codes, for the whole process and one picture at a time: the text engine
/// holds some 11 MiB of models and tables, and reading a 1024-pixel picture's text, QR code and
/// barcode takes some 30 MiB more while it lasts. Reading is a small share of a look's time (the
/// faces take the most), so the looks running beside each other take turns here rather than each
/// keep its own.
struct Readers {
  std::mutex mutex;
  tesseract::TessBaseAPI* text = nullptr;  // this and the rest guarded by mutex
  bool tried = false;
  bool ready = false;
};

Readers& readers() {
  static Readers shared;
  return shared;
}

/// Runs read on a thread of its own, made for the call and ended with it (on the caller's when
/// none can be made). What the readers allocate then comes from one malloc arena, the one a
/// thread that ended hands to the next thread made, instead of from whichever look's thread
/// holds the readers: each arena keeps the most it ever held, so the readers' working set would
/// otherwise be kept once per look thread.
/// What read throws is thrown here, after the thread ended.
void onReadersThread(const std::function<void()>& read) {
  std::exception_ptr thrown;
  std::thread reader;
  try {
    reader = std::thread([&] {
      try {
        read();
      } catch (...) {
        thrown = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    read();
    return;
  }
  reader.join();
  if (thrown) std::rethrow_exception(thrown);
}

std::atomic<bool> textWarned{false};
std::atomic<bool> facesWarned{false};

/// The text engine, made on first use; null when it cannot be. The caller holds the readers' mutex.
tesseract::TessBaseAPI* textEngine(Readers& readers) {
  if (!readers.tried) {
    readers.tried = true;
    // Leptonica, below Tesseract, writes its complaints about odd pictures straight to stderr.
    setMsgSeverity(L_SEVERITY_NONE);
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    engine->SetVariable("debug_file", "/dev/null");
    // The neural engine alone: the older engine's tables are then not loaded, which shortens
    // the set-up (0.8-1.4 s to 0.3-0.6 s on a loaded machine).
    readers.ready = engine->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (readers.ready) {
      // Photos hold scattered text, not a page in columns.
      engine->SetPageSegMode(tesseract::PSM_SPARSE_TEXT);
      // Kept by a static made after Init: Tesseract's own word caches, made by Init, are then
      // destroyed after the engine at exit, and the engine hands its words back to them first.
      static const std::unique_ptr<tesseract::TessBaseAPI> kept = std::move(engine);
      readers.text = kept.get();
    } else {
      if (!textWarned.exchange(true)) {
        logLine("text recognition is unavailable: Tesseract's English data could not be loaded");
      }
    }
  }
  // Tesseract asks OpenMP for several threads per line. Several looks already run at once, and
  // OpenMP's spinning workers make a loaded machine crawl: let the runtime give fewer threads
  // (one when the machine is busy). The setting is the calling thread's own.
  omp_set_dynamic(1);
  return readers.ready ? readers.text : nullptr;
}

cv::CascadeClassifier* faceCascade(const fs::path& folder) {
  ThreadTools& tools = threadTools();
  if (!tools.facesTried || tools.facesFolder != folder) {
    tools.facesTried = true;
    tools.facesFolder = folder;
    const fs::path file = folder / "haarcascade_frontalface_default.xml";
    bool loaded = false;
    try {
      loaded = tools.faces.load(file.string());
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded && !facesWarned.exchange(true)) {
      logLine("face detection is unavailable: cannot load " + file.string());
    }
  }
  return tools.faces.empty() ? nullptr : &tools.faces;
}

// What each detector can take, from its own source (OpenCV 4.6, Tesseract 5.3). A picture outside
// these limits is simply not shown to that detector: it could not hold what the detector finds.
//
// The barcode detector cuts the picture into square windows of 1 % of its shorter side, rounded,
// and divides by that width: below 51 pixels the smallest window rounds to 0 and the process dies
// of SIGFPE (opencv_contrib issue 3332, mended after 4.6). An EAN-13 code is 95 modules wide.
constexpr int barcodeMinSide = 51;
constexpr int barcodeMinLongSide = 95;
// The QR detector first scales the picture until its shorter side is 512 pixels, so a thin strip
// would grow to hundreds of millions of pixels. The smallest code is 21 modules a side, and a
// square code in a strip longer than 16 times its width is too small to read anyway.
constexpr int qrMinSide = 21;
constexpr int qrMaxAspect = 16;
// Tesseract refuses pictures narrower than 3 pixels ("Image too small to scale"); a line of text
// is at least 8 pixels high.
constexpr int textMinSide = 8;

bool barcodeCanTake(const cv::Mat& m) {
  return std::min(m.cols, m.rows) >= barcodeMinSide &&
         std::max(m.cols, m.rows) >= barcodeMinLongSide;
}

bool qrCanTake(const cv::Mat& m) {
  const int shorter = std::min(m.cols, m.rows);
  return shorter >= qrMinSide && std::max(m.cols, m.rows) / shorter <= qrMaxAspect;
}

bool textCanTake(const cv::Mat& m) { return std::min(m.cols, m.rows) >= textMinSide; }

/// Whether the image's bytes hold all its rows (an image made elsewhere may claim more).
bool whole(const Image& image) {
  return !image.empty() &&
         image.bgr.size() >= static_cast<std::size_t>(image.width) * image.height * 3;
}

struct TextFindings {
  std::vector<Recognition::Text> lines;
  int words = 0;
  double coveredShare = 0;
};

/// The caller holds the readers' mutex.
TextFindings readText(Readers& readers, const cv::Mat& grey) {
  TextFindings out;
  if (!textCanTake(grey)) return out;
  tesseract::TessBaseAPI* engine = textEngine(readers);
  if (!engine) return out;
  engine->SetImage(grey.data, grey.cols, grey.rows, 1, static_cast<int>(grey.step[0]));
  if (engine->Recognize(nullptr) != 0) {
    engine->Clear();
    return out;
  }
  std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
  double covered = 0;
  if (it) {
    do {
      std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
      if (!text) continue;
      std::string line(text.get());
      if (!isValidUtf8(line)) continue;
      out.lines.push_back({line, it->Confidence(tesseract::RIL_TEXTLINE) / 100.0f});
    } while (it->Next(tesseract::RIL_TEXTLINE));
  }
  std::unique_ptr<tesseract::ResultIterator> words(engine->GetIterator());
  if (words) {
    do {
      if (words->Confidence(tesseract::RIL_WORD) < 60) continue;
      int left = 0, top = 0, right = 0, bottom = 0;
      if (!words->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom)) continue;
      ++out.words;
      covered += static_cast<double>(std::max(0, right - left)) * std::max(0, bottom - top);
    } while (words->Next(tesseract::RIL_WORD));
  }
  engine->Clear();
  out.coveredShare = std::min(1.0, covered / (static_cast<double>(grey.cols) * grey.rows));
  return out;
}

}  // namespace

LocalRecogniser::LocalRecogniser(fs::path cascadeFolder)
    : cascadeFolder_(std::move(cascadeFolder)) {
  useOneOpenCvThread();
}

bool LocalRecogniser::facesAvailable() const { return faceCascade(cascadeFolder_) != nullptr; }
bool LocalRecogniser::textAvailable() const {
  Readers& shared = readers();
  std::lock_guard lock(shared.mutex);
  return textEngine(shared) != nullptr;
}

Recognition LocalRecogniser::recognise(const Image& image) const {
  Recognition out;
  if (!whole(image)) return out;
  cv::Mat grey;
  try {
    cv::cvtColor(asMat(image), grey, cv::COLOR_BGR2GRAY);
  } catch (const std::exception&) {
    return out;
  }

  std::vector<cv::Rect> faces;
  try {
    if (cv::CascadeClassifier* cascade = faceCascade(cascadeFolder_)) {
      cv::Mat equalised;
      cv::equalizeHist(grey, equalised);
      const int minSide = std::max(24, std::min(grey.cols, grey.rows) / 20);
      faces = facesScaleByScale(*cascade, equalised, 1.1, 5, minSide);
    }
  } catch (const std::exception&) {
  }

  Readers& shared = readers();
  std::lock_guard reading(shared.mutex);
  onReadersThread([&] {
    try {
      TextFindings text = readText(shared, grey);
      out.texts = std::move(text.lines);
      if (text.words >= 40 && text.coveredShare >= 0.15) {
        out.labels.push_back({"printed_page", std::min(0.95, 0.2 + 2 * text.coveredShare)});
      }
      if (text.words >= 8 && text.coveredShare >= 0.04) {
        out.labels.push_back({"document", std::min(0.95, 0.25 + 2.5 * text.coveredShare)});
      }
    } catch (const std::exception&) {
    }

    for (const auto& r : faces) {
      out.faces.push_back(
          {static_cast<double>(r.x) / grey.cols, static_cast<double>(r.y) / grey.rows,
           static_cast<double>(r.width) / grey.cols, static_cast<double>(r.height) / grey.rows});
    }
    if (!faces.empty()) {
      out.labels.push_back(
          {"people", std::min(0.9, 0.5 + 0.1 * static_cast<double>(faces.size()))});
    }

    // A code is labelled only when it reads: the detectors alone find code-like corners in
    // fractals, tiled floors and fences. The quick detector picks the images worth the slower
    // reader (OpenCV's own QR decoder is not built into the system's library; this one needs no
    // model files).
    try {
      std::vector<cv::Point2f> corners;
      if (qrCanTake(grey) && cv::QRCodeDetector().detect(grey, corners)) {
        cv::wechat_qrcode::WeChatQRCode reader;
        bool read = false;
        for (const std::string& text : reader.detectAndDecode(grey)) read = read || !text.empty();
        if (read) out.labels.push_back({"qr_code", 0.9});
      }
    } catch (const std::exception&) {
    }
    try {
      std::vector<std::string> decoded;
      std::vector<cv::barcode::BarcodeType> types;
      if (barcodeCanTake(grey))
        cv::barcode::BarcodeDetector().detectAndDecode(grey, decoded, types);
      bool read = false;
      for (std::size_t i = 0; i < decoded.size(); ++i)
        read = read || (!decoded[i].empty() && i < types.size() && types[i] != cv::barcode::NONE);
      if (read) out.labels.push_back({"barcode", 0.8});
    } catch (const std::exception&) {
    }
  });
  return out;
}

std::optional<FeaturePrint> LocalRecogniser::featurePrint(const Image& image) const {
  if (!whole(image)) return std::nullopt;
  try {
    cv::Mat hash;
    cv::img_hash::PHash::create()->compute(asMat(image), hash);
    if (hash.empty()) return std::nullopt;
    return FeaturePrint{std::vector<unsigned char>(hash.data, hash.data + hash.total())};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<float> LocalRecogniser::printDistance(const FeaturePrint& a,
                                                    const FeaturePrint& b) const {
  if (a.bytes.size() != 8 || b.bytes.size() != 8) return std::nullopt;
  int bits = 0;
  for (std::size_t i = 0; i < 8; ++i) bits += std::bitset<8>(a.bytes[i] ^ b.bytes[i]).count();
  return static_cast<float>(bits) / 64.0f;
}

// The perceptual hash's scale is the share of its 64 bits that differ. Derived from drawn scenes
// (tests/media): a copy shifted by 2 % of its width differs from its original by up to 12 bits,
// one with grain (sigma 12) by 2, one exposed brighter (x1.25 + 15) by 6; two different scenes
// by 20 bits or more. The threshold sits midway: 16 bits, 0.25.
float LocalRecogniser::sameShotDistance() const { return 0.25f; }

}  // namespace vessik::media
