// The legend sheet read back as an image: the squares found by their
// outlines, counted and measured at 300 dpi, every caption clear of its cut
// line, no ink outside the squares but the cut marks and the headings; the
// PDF's page; the layout on both papers and every pitch; the shared caption
// size.
#include "legend/legendsheet.h"

#include "core/tables.h"

#include "testsupport/files.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <deque>
#include <regex>

namespace vextrel {
namespace {

using legend::Paper;
using legend::SheetFormat;
using legend::SheetOptions;

constexpr double DotsPerMm = 300 / 25.4;
constexpr double CapSideMm = 18.0; // a key cap's legend square: 212.6 px at 300 dpi
constexpr int Ink = 200; // darker than this is ink
constexpr int Blank = 250; // at least this light is blank paper
constexpr int EmptyCodeIndex = 124; // the first code without a name

KeyTables shippedTables()
{
    KeyTables tables;
    EXPECT_TRUE(LoadTables(tables, VEXTREL_DATA_DIR));
    return tables;
}

// A square as found on the image: the centre lines of its outline, in
// pixels from the image's top-left corner.
struct Square
{
    double left = 0;
    double right = 0;
    double top = 0;
    double bottom = 0;
};

// The centre of the dark run that starts at (x, y) and goes on in steps of
// (dx, dy) until the paper is blank again: where the outline's stroke lies.
double strokeCentre(const QImage &image, int x, int y, int dx, int dy)
{
    double weight = 0;
    double sum = 0;
    while (x >= 0 && y >= 0 && x < image.width() && y < image.height()) {
        const int value = image.constScanLine(y)[x];
        if (value >= Blank)
            break;
        const double w = 255 - value;
        weight += w;
        sum += w * ((dx ? x : y) + 0.5);
        x += dx;
        y += dy;
    }
    return weight > 0 ? sum / weight : -1;
}

// Every square on the page, in reading order: the blank areas enclosed by an
// outline whose size is near side pixels, measured to their outline's
// centre lines.
std::vector<Square> findSquares(const QImage &image, double side)
{
    const int width = image.width();
    const int height = image.height();
    std::vector<char> seen(static_cast<std::size_t>(width) * height, 0);
    std::vector<Square> squares;
    std::deque<std::pair<int, int>> queue;
    for (int y0 = 0; y0 < height; ++y0) {
        for (int x0 = 0; x0 < width; ++x0) {
            const std::size_t start = static_cast<std::size_t>(y0) * width + x0;
            if (seen[start] || image.constScanLine(y0)[x0] < Blank)
                continue;
            // One blank area, four-connected.
            int left = x0, right = x0, top = y0, bottom = y0;
            seen[start] = 1;
            queue.assign(1, {x0, y0});
            while (!queue.empty()) {
                const auto [x, y] = queue.front();
                queue.pop_front();
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                const std::pair<int, int> next[] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
                for (const auto &[nx, ny] : next) {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const std::size_t at = static_cast<std::size_t>(ny) * width + nx;
                    if (!seen[at] && image.constScanLine(ny)[nx] >= Blank) {
                        seen[at] = 1;
                        queue.emplace_back(nx, ny);
                    }
                }
            }
            const int w = right - left + 1;
            const int h = bottom - top + 1;
            if (std::abs(w - side) > 6 || std::abs(h - side) > 6)
                continue;
            const int midX = (left + right) / 2;
            const int midY = (top + bottom) / 2;
            squares.push_back({strokeCentre(image, left - 1, midY, -1, 0),
                               strokeCentre(image, right + 1, midY, 1, 0),
                               strokeCentre(image, midX, top - 1, 0, -1),
                               strokeCentre(image, midX, bottom + 1, 0, 1)});
        }
    }
    // Reading order: rows by their top, then left to right.
    std::sort(squares.begin(), squares.end(), [](const Square &a, const Square &b) {
        if (std::abs(a.top - b.top) > 5)
            return a.top < b.top;
        return a.left < b.left;
    });
    return squares;
}

QImage renderPng(const KeyTables &tables, const SheetOptions &options,
                 const std::string &title = "test.txt")
{
    std::string bytes;
    const Status status
        = legend::renderLegendSheet(tables, title, options, SheetFormat::Png, bytes);
    EXPECT_TRUE(status) << status.describe();
    QImage image;
    EXPECT_TRUE(image.loadFromData(reinterpret_cast<const uchar *>(bytes.data()),
                                   static_cast<int>(bytes.size()), "PNG"));
    EXPECT_EQ(image.format(), QImage::Format_Grayscale8);
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// What a sheet (a grey image) must show whatever its captions: its squares,
// counted and measured, and its ink where ink belongs. Gives the squares in reading
// order (keys 1 to 78, then key-lock positions 1 to 6).
std::vector<Square> checkSheet(const QImage &image, const SheetOptions &options)
{
    const legend::SheetLayout layout = legend::layOutSheet(options);
    EXPECT_EQ(image.width(), std::lround(layout.pageWidth * DotsPerMm));
    EXPECT_EQ(image.height(), std::lround(layout.pageHeight * DotsPerMm));
    EXPECT_EQ(image.dotsPerMeterX(), 11811); // 300 dpi
    EXPECT_EQ(image.dotsPerMeterY(), 11811);

    // Nothing in the 10 mm margin that printers may not reach.
    const int margin = static_cast<int>(10 * DotsPerMm) - 1;
    int inMargin = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (x < margin || y < margin || x >= image.width() - margin
                || y >= image.height() - margin)
                inMargin += image.constScanLine(y)[x] < Ink;
    EXPECT_EQ(inMargin, 0);

    const double side = std::min(CapSideMm, options.pitchMm) * DotsPerMm;
    const double pitch = options.pitchMm * DotsPerMm;
    const std::vector<Square> squares = findSquares(image, side);
    EXPECT_EQ(squares.size(), static_cast<std::size_t>(KeyCount + LockCount));
    if (squares.size() != static_cast<std::size_t>(KeyCount + LockCount))
        return {};

    for (std::size_t i = 0; i < squares.size(); ++i) {
        const Square &s = squares[i];
        EXPECT_NEAR(s.right - s.left, side, 1.0) << "square " << i;
        EXPECT_NEAR(s.bottom - s.top, side, 1.0) << "square " << i;
        // Key n in row (n - 1) / 13, column (n - 1) % 13; the key lock a row
        // of its own below, starting under the first column.
        const bool lock = i >= static_cast<std::size_t>(KeyCount);
        const int column = lock ? static_cast<int>(i) - KeyCount : static_cast<int>(i) % 13;
        EXPECT_NEAR(s.left, squares[0].left + column * pitch, 1.0) << "square " << i;
        if (!lock) {
            EXPECT_NEAR(s.top, squares[0].top + static_cast<int>(i) / 13 * pitch, 1.0)
                << "square " << i;
        } else {
            EXPECT_NEAR(s.top, squares[KeyCount].top, 1.0) << "square " << i;
            EXPECT_GT(s.top, squares[KeyCount - 1].bottom + 10 * DotsPerMm) << "square " << i;
        }
    }

    // Inside a square ink stays half a millimetre clear of the cut line
    // (captions and position numbers fit; nothing is cut off at the edge).
    const double clear = 0.5 * DotsPerMm;
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const Square &s = squares[i];
        int inkAtTheEdge = 0;
        for (int y = static_cast<int>(std::ceil(s.top + 1.5)); y < s.bottom - 1.5; ++y) {
            for (int x = static_cast<int>(std::ceil(s.left + 1.5)); x < s.right - 1.5; ++x) {
                if (image.constScanLine(y)[x] >= Ink)
                    continue;
                const double edge = std::min(
                    {x + 0.5 - s.left, s.right - x - 0.5, y + 0.5 - s.top, s.bottom - y - 0.5});
                inkAtTheEdge += edge < clear;
            }
        }
        EXPECT_EQ(inkAtTheEdge, 0) << "square " << i;
    }

    // Outside the squares: the title above the grid's marks, the heading
    // between the grid's marks and the key lock's, and the cut marks on the
    // squares' edge lines, at most 3 mm out.
    const double mark = 3.0 * DotsPerMm + 2;
    const double gridTop = squares[0].top;
    const double gridBottom = squares[KeyCount - 1].bottom;
    const double lockTop = squares[KeyCount].top;
    const double lockBottom = squares.back().bottom;
    std::vector<double> edgeX, edgeY;
    for (const Square &s : squares) {
        edgeX.insert(edgeX.end(), {s.left, s.right});
        edgeY.insert(edgeY.end(), {s.top, s.bottom});
    }
    auto near = [](const std::vector<double> &lines, double at) {
        return std::any_of(lines.begin(), lines.end(),
                           [at](double line) { return std::abs(line - at) <= 2.0; });
    };
    auto insideASquare = [&](double x, double y) {
        return std::any_of(squares.begin(), squares.end(), [x, y](const Square &s) {
            return x >= s.left - 2 && x <= s.right + 2 && y >= s.top - 2 && y <= s.bottom + 2;
        });
    };
    int stray = 0;
    for (int y = 0; y < image.height(); ++y) {
        const double cy = y + 0.5;
        if (cy < gridTop - mark || (cy > gridBottom + mark && cy < lockTop - mark))
            continue; // the title, the key lock's heading
        for (int x = 0; x < image.width(); ++x) {
            if (image.constScanLine(y)[x] >= Ink)
                continue;
            const double cx = x + 0.5;
            if (insideASquare(cx, cy))
                continue;
            const bool nearTheGroup = cx > squares[0].left - mark && cx < squares[12].right + mark
                && cy > gridTop - mark && cy < lockBottom + mark;
            if (!nearTheGroup || (!near(edgeX, cx) && !near(edgeY, cy)))
                ++stray;
        }
    }
    EXPECT_EQ(stray, 0);
    return squares;
}

// Dark pixels in a square's caption area (below the position number).
int captionInk(const QImage &image, const Square &s)
{
    const double scale = (s.right - s.left) / legend::CapMm;
    const legend::Box area = legend::captionArea({0, 0, legend::CapMm, legend::CapMm});
    int ink = 0;
    for (int y = static_cast<int>(s.top + area.y * scale); y < s.top + area.bottom() * scale; ++y)
        for (int x = static_cast<int>(s.left + 1.5); x < s.right - 1.5; ++x)
            ink += image.constScanLine(y)[x] < Ink;
    return ink;
}

// The caption area of a square in pixels (below the position number,
// clear of the outline).
QRect captionPixels(const Square &s)
{
    const double scale = (s.right - s.left) / legend::CapMm;
    const legend::Box area = legend::captionArea({0, 0, legend::CapMm, legend::CapMm});
    const int top = static_cast<int>(s.top + area.y * scale);
    const int left = static_cast<int>(s.left + 1.5);
    return QRect(QPoint(left, top),
                 QPoint(static_cast<int>(s.right - 1.5) - 1,
                        static_cast<int>(s.top + area.bottom() * scale)));
}

// How the ink of a caption lies: its separate glyph shapes (eight-connected
// runs of ink) and its lines (bands of pixel rows with ink, apart from each
// other by blank rows).
struct CaptionShape
{
    int shapes = 0;
    int lines = 0;
};

CaptionShape captionShape(const QImage &image, const Square &s)
{
    const QRect area = captionPixels(s);
    auto inked = [&](int x, int y) {
        return area.contains(x, y) && image.constScanLine(y)[x] < Ink;
    };
    CaptionShape shape;
    std::vector<char> seen(static_cast<std::size_t>(area.width()) * area.height(), 0);
    auto seenAt = [&](int x, int y) -> char & {
        return seen[static_cast<std::size_t>(y - area.top()) * area.width() + (x - area.left())];
    };
    bool inLine = false;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        bool rowInked = false;
        for (int x = area.left(); x <= area.right(); ++x) {
            if (!inked(x, y))
                continue;
            rowInked = true;
            if (seenAt(x, y))
                continue;
            ++shape.shapes;
            std::vector<std::pair<int, int>> stack {{x, y}};
            seenAt(x, y) = 1;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (inked(cx + dx, cy + dy) && !seenAt(cx + dx, cy + dy)) {
                            seenAt(cx + dx, cy + dy) = 1;
                            stack.emplace_back(cx + dx, cy + dy);
                        }
            }
        }
        shape.lines += rowInked && !inLine;
        inLine = rowInked;
    }
    return shape;
}

class LegendSheet : public ::testing::Test
{
protected:
    legend::OffscreenGui m_gui;
};

TEST_F(LegendSheet, ShippedSettingsOnEveryPaperAndPitch)
{
    // A file name too long for the title line is shortened, not run into
    // the margin.
    const std::string longName = std::string(300, 'n') + ".txt";
    const struct
    {
        SheetOptions options;
        std::string title = "default.txt";
    } cases[] = {
        {{}},
        {{.paper = Paper::Letter}},
        {{.pitchMm = 21.0}, longName},
        {{.pitchMm = 15.0}}, // caps as wide as the pitch: squares side by side
        {{.pitchMm = legend::SmallestPitchMm, .paper = Paper::Letter}, longName},
    };
    const KeyTables tables = shippedTables();
    for (const auto &[options, title] : cases) {
        SCOPED_TRACE(std::string(legend::paperName(options.paper)) + " pitch "
                     + std::to_string(options.pitchMm));
        const QImage image = renderPng(tables, options, title);
        const std::vector<Square> squares = checkSheet(image, options);
        for (std::size_t i = 0; i < squares.size(); ++i)
            EXPECT_GT(captionInk(image, squares[i]), 0) << "square " << i;
    }
}

TEST_F(LegendSheet, EachPositionInItsPlace)
{
    // Key 1, key 40 and key-lock position 6 without a name: their squares
    // alone show no caption.
    KeyTables tables = shippedTables();
    tables.KeyTable[1].CodeIndex = EmptyCodeIndex;
    tables.KeyTable[40].CodeIndex = EmptyCodeIndex;
    tables.LockTable[6].CodeIndex = EmptyCodeIndex;
    const SheetOptions options;
    const QImage image = renderPng(tables, options);
    const std::vector<Square> squares = checkSheet(image, options);
    ASSERT_EQ(squares.size(), static_cast<std::size_t>(KeyCount + LockCount));
    for (std::size_t i = 0; i < squares.size(); ++i) {
        const bool empty = i == 0 || i == 39 || i == squares.size() - 1;
        EXPECT_EQ(captionInk(image, squares[i]) == 0, empty) << "square " << i;
    }
}

TEST_F(LegendSheet, CaptionsAsTheGridShowsThem)
{
    // The grid's caption rule on the sheet: a shifted "7" is one ampersand
    // (not two, not an underlined mnemonic), a name with "(" second or "r("
    // fifth takes two lines on a key and one on the key lock, a string key
    // says "String".
    constexpr std::int16_t Seven = 22, EnterPad = 88, OneEnd = 81, Esc = 1;
    constexpr std::int16_t Shift = 2;
    const struct
    {
        const char *what;
        bool lock;
        int position;
        std::int16_t code;
        std::int16_t attr;
        bool isString;
        CaptionShape expected;
    } cases[] = {
        {"shifted 7 on a key", false, 1, Seven, Shift, false, {1, 1}},
        {"shifted 7 on the key lock", true, 1, Seven, Shift, false, {1, 1}},
        {"Enter(pad) on a key", false, 2, EnterPad, 0, false, {10, 2}},
        {"1(End) on a key", false, 3, OneEnd, 0, false, {6, 2}},
        {"Enter(pad) on the key lock", true, 2, EnterPad, 0, false, {10, 1}},
        {"1(End) on the key lock", true, 3, OneEnd, 0, false, {6, 1}},
        {"a string key", false, 4, Esc, 0, true, {7, 1}},
    };
    KeyTables tables = shippedTables();
    for (const auto &c : cases) {
        KeyDef &def = c.lock ? tables.LockTable[c.position] : tables.KeyTable[c.position];
        def.CodeIndex = c.code;
        def.AttrIndex = c.attr;
        def.IsString = c.isString;
    }
    const SheetOptions options;
    const QImage image = renderPng(tables, options);
    const std::vector<Square> squares = checkSheet(image, options);
    ASSERT_EQ(squares.size(), static_cast<std::size_t>(KeyCount + LockCount));
    for (const auto &c : cases) {
        const Square &square = squares[(c.lock ? KeyCount : 0) + c.position - 1];
        const CaptionShape shape = captionShape(image, square);
        EXPECT_EQ(shape.shapes, c.expected.shapes) << c.what;
        EXPECT_EQ(shape.lines, c.expected.lines) << c.what;
    }
}

TEST_F(LegendSheet, LongNamesShrinkToOneSizeAndStayInTheirSquares)
{
    KeyTables tables = shippedTables();
    // The longest names of the vocabulary, and one word too wide for a cap
    // at the normal size.
    const int longNames[] = {122, 123, 105};
    for (int n = 1; n <= KeyCount; n += 3) {
        tables.KeyTable[n].CodeIndex = static_cast<std::int16_t>(longNames[n / 3 % 3]);
        tables.KeyTable[n].IsString = false;
    }
    tables.MakeCodeTable[105] = "Supercalifragilistic";
    const SheetOptions options;

    QImage device(10, 10, QImage::Format_RGB32);
    device.setDotsPerMeterX(11811);
    device.setDotsPerMeterY(11811);
    const legend::CaptionSizes sizes
        = legend::fitCaptions(tables, legend::layOutSheet(options), device);
    double shrunk = 0;
    for (int n = 1; n <= KeyCount; ++n) {
        const double size = sizes.keys[n - 1];
        if (n % 3 == 1) {
            EXPECT_LT(size, legend::CaptionPointSize) << n;
            EXPECT_GE(size, legend::SmallestCaptionPointSize) << n;
            if (shrunk == 0)
                shrunk = size;
            EXPECT_EQ(size, shrunk) << n; // one size for all that shrink
        } else {
            EXPECT_EQ(size, legend::CaptionPointSize) << n; // the rest keep theirs
        }
    }
    for (const double size : sizes.locks) // the key lock is a group of its own
        EXPECT_EQ(size, legend::CaptionPointSize);

    checkSheet(renderPng(tables, options), options);
}

// The numbers after "/MediaBox [" of a PDF's pages, and how many pages.
struct PdfPages
{
    int count = 0;
    std::vector<std::pair<double, double>> sizes;
};

PdfPages pdfPages(const std::string &pdf)
{
    PdfPages pages;
    for (auto at = pdf.find("/Type /Page"); at != std::string::npos;
         at = pdf.find("/Type /Page", at + 1))
        pages.count += pdf.compare(at, 12, "/Type /Pages") != 0;
    const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
    for (auto it = std::sregex_iterator(pdf.begin(), pdf.end(), box); it != std::sregex_iterator();
         ++it)
        pages.sizes.emplace_back(std::stod((*it)[1]), std::stod((*it)[2]));
    return pages;
}

TEST_F(LegendSheet, PdfIsOneLandscapePage)
{
    const struct
    {
        Paper paper;
        double width; // points
        double height;
    } cases[] = {{Paper::A4, 841.89, 595.28}, {Paper::Letter, 792, 612}};
    const KeyTables tables = shippedTables();
    for (const auto &c : cases) {
        std::string pdf;
        ASSERT_TRUE(legend::renderLegendSheet(tables, "default.txt", {.paper = c.paper},
                                              SheetFormat::Pdf, pdf));
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
        const PdfPages pages = pdfPages(pdf);
        EXPECT_EQ(pages.count, 1) << legend::paperName(c.paper);
        ASSERT_EQ(pages.sizes.size(), 1u) << legend::paperName(c.paper);
        EXPECT_NEAR(pages.sizes[0].first, c.width, 0.6) << legend::paperName(c.paper);
        EXPECT_NEAR(pages.sizes[0].second, c.height, 0.6) << legend::paperName(c.paper);
        // The captions are text: the font goes with the file.
        EXPECT_NE(pdf.find("/FontFile2"), std::string::npos);
    }
}

TEST(LegendLayout, EveryPitchFitsItsPaperWithItsMarks)
{
    for (const Paper paper : {Paper::A4, Paper::Letter}) {
        const double largest = legend::largestPitchMm(paper);
        for (const double pitch : {legend::SmallestPitchMm, 17.0, 18.0, 19.05, largest}) {
            SCOPED_TRACE(std::string(legend::paperName(paper)) + " " + std::to_string(pitch));
            const SheetOptions options {.pitchMm = pitch, .paper = paper};
            ASSERT_EQ(legend::optionsProblem(options), "");
            const legend::SheetLayout layout = legend::layOutSheet(options);
            EXPECT_GT(layout.pageWidth, layout.pageHeight); // landscape
            EXPECT_EQ(layout.cap, std::min(pitch, CapSideMm));
            // The marks reach 3 mm out; the page keeps a 10 mm margin.
            const legend::Box &first = layout.keys[0];
            const legend::Box &last = layout.keys[KeyCount - 1];
            EXPECT_GE(first.x - 3, 10 - 1e-9);
            EXPECT_LE(last.right() + 3, layout.pageWidth - 10 + 1e-9);
            EXPECT_NEAR(first.x, layout.pageWidth - last.right(), 1e-9); // centred across
            EXPECT_GE(first.y - 3, layout.title.bottom());
            EXPECT_GE(layout.title.y, 10);
            EXPECT_GE(layout.lockHeading.y, last.bottom() + 3);
            EXPECT_GE(layout.locks[0].y - 3, layout.lockHeading.bottom());
            EXPECT_LE(layout.locks[0].bottom() + 3, layout.pageHeight - 10 + 1e-9);
            EXPECT_EQ(layout.locks[0].x, first.x);
            EXPECT_NEAR(layout.keys[1].x - first.x, pitch, 1e-9);
            EXPECT_NEAR(layout.keys[13].y - first.y, pitch, 1e-9);
            EXPECT_NEAR(layout.locks[5].x - layout.locks[0].x, 5 * pitch, 1e-9);
        }
    }
}

TEST(LegendLayout, PitchesOutsideThePaperAreRefused)
{
    const struct
    {
        SheetOptions options;
        const char *problem;
    } cases[] = {
        {{.pitchMm = 11.99}, "the key pitch must be from 12 to 21.08 mm on A4 paper"},
        {{.pitchMm = 21.09}, "the key pitch must be from 12 to 21.08 mm on A4 paper"},
        {{.pitchMm = 19.7, .paper = Paper::Letter},
         "the key pitch must be from 12 to 19.61 mm on Letter paper"},
        {{.pitchMm = std::nan("")}, "the key pitch must be from 12 to 21.08 mm on A4 paper"},
        {{.pitchMm = HUGE_VAL}, "the key pitch must be from 12 to 21.08 mm on A4 paper"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(legend::optionsProblem(c.options), c.problem) << c.options.pitchMm;
}

TEST(LegendFiles, FormatAndPaperByName)
{
    EXPECT_EQ(legend::formatOfFile("a/sheet.pdf"), SheetFormat::Pdf);
    EXPECT_EQ(legend::formatOfFile("SHEET.PNG"), SheetFormat::Png);
    for (const char *name : {"sheet.jpg", "sheet", "pdf", "sheet.pdf.txt", "-"})
        EXPECT_FALSE(legend::formatOfFile(name)) << name;
    EXPECT_EQ(legend::paperNamed("A4"), Paper::A4);
    EXPECT_EQ(legend::paperNamed("letter"), Paper::Letter);
    for (const char *name : {"a3", "", "a4 ", "legal"})
        EXPECT_FALSE(legend::paperNamed(name)) << name;
}

} // namespace
} // namespace vextrel
