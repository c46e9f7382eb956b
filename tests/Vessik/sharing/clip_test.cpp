// The run's share clip: what its carry scene draws, and the clip the run's sharing makes, read
// back with libavformat; the sort's card, clip and still, and the folder model that asks for them.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <future>
#include <thread>

#include "Vessik/library/sorted_shoot_model.hpp"
#include "Vessik/look/drawn_texts.hpp"
#include "Vessik/sharing/run_carry_painter.hpp"
#include "Vessik/sharing/run_share_clip.hpp"
#include "Vessik/sharing/sort_sharing.hpp"
#include "Vessik/sharing/ticket_paper.hpp"
#include "Vessik/sharing/ticket_share_card.hpp"
#include "app_test.hpp"
#include "look/fonts.hpp"
#include "look/hub_share_card.hpp"
#include "sharing/sample_ticket.hpp"
#include "support/program_path.hpp"
#include "tests/Vessik/test_batch.hpp"

using namespace vessik;
using namespace vessik::app;
namespace fs = std::filesystem;

namespace {

// Paints the scene at t seconds and returns its texts in drawing order. drawn isn't handed to the
// painter, so it must be alive before the painting starts to pick them up.
QStringList carryTexts(const TicketShareData& data, double t) {
  DrawnTexts drawn;
  QImage image(380, 430, QImage::Format_ARGB32_Premultiplied);
  // Declared after the image, so it is destroyed first; a painter must not outlive the device it
  // paints on.
  QPainter painter(&image);
  paintRunCarry(painter, data, t);
  return drawn.texts();
}

// What a test compares of one stream. Audio leaves width and height at 0, video leaves rate at 0.
struct Stream {
  std::string codec;
  int width = 0, height = 0, rate = 0;
};
struct Movie {
  std::vector<Stream> streams;
  double seconds = 0;
};

// Opens the file as a player would and reports its streams in file order, or nothing if it can't
// be opened or its streams can't be read.
std::optional<Movie> readBack(const fs::path& file) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
  // Takes over only after a successful open, since a failed avformat_open_input frees the context
  // itself. From here each return closes the file. The deleter passes the address of its own
  // parameter because avformat_close_input wants a pointer to the pointer.
  std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(
      context, [](AVFormatContext* c) { avformat_close_input(&c); });
  if (avformat_find_stream_info(context, nullptr) < 0) return std::nullopt;
  Movie movie;
  // duration counts in units of AV_TIME_BASE, a millionth of a second, so 6'000'000 gives 6.0.
  movie.seconds = static_cast<double>(context->duration) / AV_TIME_BASE;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVCodecParameters* p = context->streams[i]->codecpar;
    movie.streams.push_back({avcodec_get_name(p->codec_id), p->width, p->height, p->sample_rate});
  }
  return movie;
}

// Sorted because a directory iterator has no fixed order. Subfolders are listed by name but not
// entered, and a folder that doesn't exist throws.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder))
    out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Starts the video of data in folder and waits for its end, which comes on the job's thread.
std::optional<fs::path> videoOf(const TicketShareData& data, const fs::path& folder) {
  // Declared before the job, so it is destroyed after it: the callback holds a reference to it and
  // runs on the job's thread. get blocks until that call, and a second call would throw, as a
  // promise takes one value.
  std::promise<std::optional<fs::path>> ended;
  auto job = ticketSharing(folder)->startVideo(
      data, [&](std::optional<fs::path> video) { ended.set_value(std::move(video)); });
  return ended.get_future().get();
}

// Makes the clip of order as the run's sharing does and waits for its end.
std::optional<fs::path> clipOf(media::ShareClipOrder order) {
  std::promise<std::optional<fs::path>> ended;
  // The job must stay in a named variable until get returns. A temporary would end with this
  // statement, before the clip is done.
  media::ShareClipJob job(std::move(order),
                          [&](std::optional<fs::path> clip) { ended.set_value(std::move(clip)); });
  return ended.get_future().get();
}

// The sort's share as a folder model asks for it: records what is started; a test ends a clip
// from a thread of its own, as the real job does, and sees which were dropped unfinished.
class JobSharing : public SortSharing {
 public:
  // A set done means that the clip hasn't ended. finish empties it before calling, so the
  // destructor counts just the jobs that were let go while still running.
  struct Job : ShareVideoJob {
    Job(JobSharing& owner, Sharing::VideoDone done) : owner(owner), done(std::move(done)) {}
    ~Job() override {
      if (done) ++owner.dropped;
    }
    JobSharing& owner;
    Sharing::VideoDone done;
  };
  std::optional<fs::path> writeVideo(const HubShareData&) override { return std::nullopt; }
  std::optional<fs::path> writePNG(const HubShareData&) override {
    // Remembers the calling thread, so a test can tell that the picture wasn't written on the GUI
    // thread.
    stillThread = std::this_thread::get_id();
    return still;
  }
  std::unique_ptr<ShareVideoJob> startVideo(const HubShareData& data,
                                            Sharing::VideoDone done) override {
    started.push_back(data);
    auto job = std::make_unique<Job>(*this, std::move(done));
    // The caller owns the job; running only points at it, so finish may be used only while the
    // model still holds that job.
    running = job.get();
    return job;
  }
  /// Ends the running clip with clip on a thread of its own.
  void finish(std::optional<fs::path> clip) {
    // The exchange empties done before the thread starts, and the join makes finish return only
    // after the callback has run. The test can then read stillThread without a lock.
    std::thread([done = std::exchange(running->done, nullptr), clip] { done(clip); }).join();
  }
  std::optional<fs::path> still = fs::path("/caches/sort.png");
  std::vector<HubShareData> started;
  Job* running = nullptr;
  int dropped = 0;
  std::thread::id stillThread;
};

/// A folder model of "Lisbon" on no present drive, sharing through sharing.
std::unique_ptr<SortedShootModel> folderModel(std::shared_ptr<SortSharing> sharing) {
  LibraryServices services;
  // Reports every folder as absent, so the path below doesn't have to exist on the machine that
  // runs the tests.
  services.isPresent = [](const fs::path&) { return false; };
  services.sharing = std::move(sharing);
  return std::make_unique<SortedShootModel>(
      SortedShootRef{{"/media/drive/Lisbon"}, {"Drive"}, "", std::nullopt, "Lisbon"},
      std::move(services));
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs before its namesake and
// fills a table, and the namesake then runs once per row, fetching the columns by name.
class ClipTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the tests, so the cards are painted with the app's own fonts; a different
  // font could wrap the lines elsewhere.
  void initTestCase() { registerFonts(vessik::build_tree::besideProgram(VESSIK_FONTS_DIR)); }

  void theSourceShowsTheCardsLinesOrThePhonesNameOnly_data() {
    QTest::addColumn<bool>("phone");
    QTest::addColumn<QStringList>("source");
    QTest::newRow("card") << false
                          << QStringList{"Sony A7 IV", "61.2 GB",
                                         ticketDateText(test::sampleTicket().date).toUpper()};
    QTest::newRow("phone") << true << QStringList{};
  }
  void theSourceShowsTheCardsLinesOrThePhonesNameOnly() {
    QFETCH(bool, phone);
    QFETCH(QStringList, source);
    TicketShareData data = test::sampleTicket();
    data.phone = phone;
    // Before the drop the source is not drawn at all; at 1.8 s half the count shows.
    QCOMPARE(carryTexts(data, 0), (QStringList{"0", "of 248 clips carried"}));
    // 124 is half of the 248 clips. The whole list is compared, so a phone that drew the card's
    // lines would fail, and so would a changed drawing order.
    QCOMPARE(carryTexts(data, 1.8), (source + QStringList{"124", "of 248 clips carried"}));
  }

  // The three times lie before, inside and after the hand-over: carry alone at 2.9 s, both at 3.25
  // s, and the ticket alone at 3.5 s.
  void theSlotGivesTheCarryWayToTheStampedTicket_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<bool>("carry");
    QTest::addColumn<bool>("paper");
    QTest::newRow("2.9 s") << 2.9 << true << false;
    QTest::newRow("3.25 s") << 3.25 << true << true;
    QTest::newRow("3.5 s") << 3.5 << false << true;
  }
  void theSlotGivesTheCarryWayToTheStampedTicket() {
    QFETCH(double, t);
    QFETCH(bool, carry);
    QFETCH(bool, paper);
    const TicketShareData data = test::sampleTicket();
    DrawnTexts drawn;
    QImage image(540, 960, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // The slot gets the size of the ticket paper at scale 1, so the carry scene is laid out in the
    // same space that the paper takes over.
    paintRunShareSlot(painter, ClaimTicketPaper{data, 1}.size(), data, t);
    QCOMPARE(drawn.texts().contains("of 248 clips carried"), carry);
    QCOMPARE(drawn.texts().contains(ticketNumberText(1234)), paper);
  }

  void theClipIsSixSecondsOfH264AndAacAndOnlyItStays() {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Tickets";
    const auto video = videoOf(test::sampleTicket(), folder);
    QCOMPARE(video, std::optional<fs::path>(folder / "Vessik-run-1234.mp4"));
    // Making the clip writes intermediate files into the same folder, so a single name shows that
    // they were removed again.
    QCOMPARE(namesIn(folder), std::vector<std::string>{"Vessik-run-1234.mp4"});
    const auto movie = readBack(*video);
    QVERIFY(movie);
    QCOMPARE(movie->streams.size(), 2u);
    QCOMPARE(movie->streams[0].codec, std::string("h264"));
    QCOMPARE(movie->streams[0].width, 1080);
    QCOMPARE(movie->streams[0].height, 1920);
    QCOMPARE(movie->streams[1].codec, std::string("aac"));
    QCOMPARE(movie->streams[1].rate, 44100);
    // Sound is packed in AAC frames of 1024 samples. Six seconds are 264600 samples, about 258.4
    // frames, so the length can miss 6 s by part of a frame.
    QVERIFY2(std::abs(movie->seconds - 6) < 0.05, std::to_string(movie->seconds).c_str());
  }

  void aFailingCombineLogsAndLeavesNoIntermediates() {
    QTemporaryDir dir;
    const fs::path folder = fs::path(dir.path().toStdString()) / "Tickets";
    // A folder in the clip's place, which removing old files cannot take away.
    fs::create_directories(folder / "Vessik-run-0042.mp4");
    // The file inside is what makes the folder stay: a plain remove deletes an empty folder but
    // refuses one with something in it.
    std::ofstream(folder / "Vessik-run-0042.mp4" / "keep") << "x";
    test::LogCatcher log;
    TicketShareData data = test::sampleTicket();
    // Padded to four digits in the file name, which is why the folder above is called 0042.
    data.number = 42;
    // The run's clip cut to a few frames: they reach the combine as the whole clip's do, with both
    // intermediates written.
    media::ShareClipOrder order = runShareClipOrder(data, folder);
    order.seconds = 0.5;
    QVERIFY(!clipOf(std::move(order)));
    // Only the blocking folder is left, so the intermediates are cleaned up on failure as well as
    // on success.
    QCOMPARE(namesIn(folder), std::vector<std::string>{"Vessik-run-0042.mp4"});
    QCOMPARE(log.lines.size(), 1u);
    // The second half asks for text after the prefix, so a line without a reason fails.
    QVERIFY2(log.lines[0].starts_with("could not make the Share run video: ") &&
                 log.lines[0].size() > std::string("could not make the Share run video: ").size(),
             log.lines[0].c_str());
  }

  void theSortCardShowsOneSceneAtATime_data() {
    QTest::addColumn<double>("t");
    QTest::addColumn<QStringList>("texts");
    // A total of 1 and one collection also check the singular forms, "1 item" and "1 collection".
    QTest::newRow("1.0 s") << 1.0 << QStringList{"1 item in my Trip."};
    QTest::newRow("6.9 s") << 6.9
                           << QStringList{"1 collection and context created",
                                          "Files safe and ready for AI editing.", "@VESSIKAPP"};
  }
  void theSortCardShowsOneSceneAtATime() {
    QFETCH(double, t);
    QFETCH(QStringList, texts);
    HubShareData data;
    data.folder = "Trip";
    data.total = 1;
    data.collections = 1;
    DrawnTexts drawn;
    // The returned image isn't needed; the call is made for the texts that drawn records.
    renderHubShareCard(HubShareScript(data), t, 1);
    // Lines as wrapped on the card, joined.
    QCOMPARE(drawn.texts().join(' '), texts.join(' '));
  }

  void theSortsClipAndStillGoToTheSortsFolder() {
    QTemporaryDir dir;
    const fs::path caches = dir.path().toStdString();
    HubShareData data;
    // The colon and the slash can't stay in the file name, and each becomes a dash: "Lisbon: day
    // 1/2" gives "Lisbon- day 1-2".
    data.folder = "Lisbon: day 1/2";
    data.total = 12;
    data.collections = 2;
    data.destinations = {{"a", "A", "Faces", 8, 0}, {"b", "B", "Streets", 4, 1}};
    const auto sharing = sortSharing(caches);
    const fs::path sorts = caches / "Vessik" / "Sorts";
    QCOMPARE(sharing->writeVideo(data),
             std::optional<fs::path>(sorts / "Vessik-sorted-Lisbon- day 1-2.mp4"));
    QCOMPARE(sharing->writePNG(data),
             std::optional<fs::path>(sorts / "Vessik-sorted-Lisbon- day 1-2.png"));
    // Both files share one base name and differ in their ending, and no intermediate is left
    // beside them.
    QCOMPARE(namesIn(sorts), (std::vector<std::string>{"Vessik-sorted-Lisbon- day 1-2.mp4",
                                                       "Vessik-sorted-Lisbon- day 1-2.png"}));
    const auto movie = readBack(sorts / "Vessik-sorted-Lisbon- day 1-2.mp4");
    QVERIFY(movie);
    QCOMPARE(movie->streams.size(), 2u);
    QCOMPARE(movie->streams[0].height, 1920);
    QCOMPARE(movie->streams[1].codec, std::string("aac"));
    QVERIFY2(std::abs(movie->seconds - 8.5) < 0.05, std::to_string(movie->seconds).c_str());
    // Reads the picture back from disk, so the size check also shows that the file is a complete
    // image. It has the same height as the clip.
    const QImage still(
        QString::fromStdString((sorts / "Vessik-sorted-Lisbon- day 1-2.png").string()));
    QCOMPARE(still.size(), QSize(1080, 1920));
  }

  void theFolderModelsShareComesBackThroughTheEventLoop_data() {
    QTest::addColumn<bool>("made");
    QTest::newRow("clip made") << true;
    QTest::newRow("clip failed: the picture still comes, no share request") << false;
  }
  void theFolderModelsShareComesBackThroughTheEventLoop() {
    QFETCH(bool, made);
    const auto sharing = std::make_shared<JobSharing>();
    const auto model = folderModel(sharing);
    model->makeShareClip();
    model->makeShareClip();  // one clip at a time: the second returns at once
    QCOMPARE(sharing->started.size(), 1u);
    QCOMPARE(sharing->started[0].folder, std::string("Lisbon"));
    QVERIFY(model->makingClip());

    const std::optional<fs::path> clip =
        made ? std::optional(fs::path("/caches/sort.mp4")) : std::nullopt;
    // finish returns after the callback has run on its own thread, but this thread hasn't handled
    // any events yet. The model therefore still reports the clip as being made, until waitUntil
    // lets the answer in.
    sharing->finish(clip);
    // The picture was written on the clip's thread; the answer waits for the GUI thread.
    QVERIFY(sharing->stillThread != std::this_thread::get_id());
    QVERIFY(model->makingClip());
    QVERIFY(!model->shareStill());
    QVERIFY(test::waitUntil([&] { return !model->makingClip(); }));
    QCOMPARE(model->shareClip(), clip);
    QCOMPARE(model->shareStill(), sharing->still);
    // The request to share is raised only for a finished clip. After a failure the picture is
    // there, but nothing asks to share it.
    QCOMPARE(model->shareRequest(), made ? 1 : 0);
    // The job had ended before the model let go of it, so this isn't counted as a drop.
    QCOMPARE(sharing->dropped, 0);
  }

  void theFolderModelsEndStopsItsClipAndLeavesNoFile() {
    // A clip in the middle of its frames: the model's end drops it, waits for it, and nothing
    // comes back.
    const auto jobs = std::make_shared<JobSharing>();
    auto model = folderModel(jobs);
    model->makeShareClip();
    // The job's done is still set, since finish was not called, so destroying the model has to
    // raise dropped to 1.
    model.reset();
    QCOMPARE(jobs->dropped, 1);

    QTemporaryDir dir;
    const fs::path caches = dir.path().toStdString();
    const fs::path sorts = caches / "Vessik" / "Sorts";
    model = folderModel(sortSharing(caches));
    model->makeShareClip();
    // Waits until the frames file exists, so the reset below hits a clip that is really under way.
    // Without the wait the job might be dropped before it wrote anything, and the empty folder
    // would prove little.
    QVERIFY(test::waitUntil([&] { return fs::exists(sorts / "Vessik-sorted-Lisbon-frames.mov"); }));
    model.reset();
    // Read straight after the reset without waiting, so the model's destructor must have waited
    // for the job's thread and its cleanup.
    QCOMPARE(namesIn(sorts), std::vector<std::string>{});
    // Delivers whatever is still queued, so a late answer to the destroyed model would show up
    // here and not in a later test.
    QCoreApplication::processEvents();
  }

  void aCachesFolderThatIsAFileGivesNeitherWithALogLineEach() {
    QTemporaryDir dir;
    const fs::path caches = fs::path(dir.path().toStdString()) / "caches";
    // A file stands where the folder should be, so Vessik/Sorts can't be created below it and both
    // calls fail.
    std::ofstream(caches) << "x";
    HubShareData data;
    data.folder = std::string(300, 'n');  // past a file name's length: cut to fit
    data.total = 1;
    data.collections = 1;
    test::LogCatcher log;
    const auto sharing = sortSharing(caches);
    // The picture comes before the clip, which fixes the order of the two log lines checked below.
    QVERIFY(!sharing->writePNG(data));
    QVERIFY(!sharing->writeVideo(data));
    QCOMPARE(log.lines.size(), 2u);
    QVERIFY2(log.lines[0].starts_with("could not write the sort's picture: "),
             log.lines[0].c_str());
    QVERIFY2(log.lines[1].starts_with("could not make the sort's share clip: "),
             log.lines[1].c_str());
  }
};

VESSIK_TEST_MAIN(int argc, char** argv) {
  // Must exist before the tests run: fonts, text painting and the queued answers of the folder
  // model all depend on it.
  QGuiApplication app(argc, argv);
  ClipTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "clip_test.moc"
