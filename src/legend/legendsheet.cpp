#include "legend/legendsheet.h"

#include "core/captions.h"
#include "core/textfile.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <clocale>
#include <cmath>

namespace vextrel::legend {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double PageMargin = 10.0; // kept clear for printers that cannot print to the edge
constexpr double OuterMark = 3.0; // cut marks that reach out of the grid
constexpr double TitleHeight = 5.0;
constexpr double HeadingHeight = 5.0;
constexpr double BandGap = 2.0; // between a title or heading and the marks
constexpr double OutlineWidth = 0.1;
constexpr double MarkWidth = 0.15;
// The caption area inside an 18 mm square; smaller squares scale it.
constexpr double CaptionInsetX = 1.3;
constexpr double CaptionInsetY = 2.6;
constexpr double NumberInsetX = 0.8;
constexpr double NumberInsetY = 0.6;
constexpr double NumberPointSize = 5.0;
constexpr double TitlePointSize = 9.0;
constexpr double ShrinkStep = 0.5;
// The flags of the grid's buttons: centred, wrapped at blanks, "&&" as "&".
constexpr int CaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

const QColor OutlineColour(150, 150, 150);
const QColor NumberColour(90, 90, 90);

struct PageSize
{
    double width; // landscape
    double height;
    QPageSize::PageSizeId id;
};

PageSize pageSize(Paper paper)
{
    if (paper == Paper::Letter)
        return {279.4, 215.9, QPageSize::Letter};
    return {297.0, 210.0, QPageSize::A4};
}

double capFor(double pitch)
{
    return std::min(CapMm, pitch);
}

// The top of the grid, and the space the sheet needs below the grid's top
// square row besides the pitches: the grid's last row, the heading and the
// key-lock row with their marks.
double gridTop()
{
    return PageMargin + TitleHeight + BandGap + OuterMark;
}

double lockHeadingTop(double gridBottom)
{
    return gridBottom + OuterMark + BandGap;
}

double lockTop(double headingTop)
{
    return headingTop + HeadingHeight + BandGap + OuterMark;
}

QFont sheetFont(double pointSize, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    // The same shapes and widths at every resolution, so that what was
    // measured for the page is what gets drawn.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

// Millimetres on a device of dpi dots per inch.
class Scale
{
public:
    explicit Scale(double dpi)
        : m_dotsPerMm(dpi / MmPerInch)
    {
    }
    double operator()(double mm) const { return mm * m_dotsPerMm; }
    QRectF operator()(const Box &box) const
    {
        return {(*this)(box.x), (*this)(box.y), (*this)(box.width), (*this)(box.height)};
    }

private:
    double m_dotsPerMm;
};

bool fitsAt(double pointSize, const QRectF &area, const QString &caption, QPaintDevice &device)
{
    const QFontMetricsF metrics(sheetFont(pointSize), &device);
    const QRectF needed = metrics.boundingRect(area, CaptionFlags, caption);
    return needed.width() <= area.width() && needed.height() <= area.height();
}

double neededPointSize(const QString &caption, const QRectF &area, QPaintDevice &device)
{
    double size = CaptionPointSize;
    while (size > SmallestCaptionPointSize && !fitsAt(size, area, caption, device))
        size = std::max(SmallestCaptionPointSize, size - ShrinkStep);
    return size;
}

// One group's sizes: normal where a caption fits, else the group's one
// smaller size.
template<std::size_t N>
void fitGroup(const std::array<QString, N> &captions, const std::array<Box, N> &squares,
              QPaintDevice &device, std::array<double, N> &sizes)
{
    const Scale scale(device.logicalDpiX());
    double shared = CaptionPointSize;
    for (std::size_t i = 0; i < N; ++i) {
        sizes[i] = neededPointSize(captions[i], scale(captionArea(squares[i])), device);
        shared = std::min(shared, sizes[i]);
    }
    for (double &size : sizes) {
        if (size < CaptionPointSize)
            size = shared;
    }
}

std::array<QString, KeyCount> keyCaptions(const KeyTables &tables)
{
    std::array<QString, KeyCount> captions;
    for (int n = 1; n <= KeyCount; ++n)
        captions[n - 1] = captionText(keyButtonCaption(tables, n));
    return captions;
}

std::array<QString, LockCount> lockCaptions(const KeyTables &tables)
{
    std::array<QString, LockCount> captions;
    for (int i = 1; i <= LockCount; ++i)
        captions[i - 1] = captionText(lockButtonCaption(tables, i));
    return captions;
}

// "19.05": two decimals at most, a point whatever the locale.
std::string formatMm(double mm)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, std::round(mm * 100) / 100).ptr;
    return std::string(text, end);
}

// The cut marks of one square: at each corner a stroke along each edge line,
// outwards. A stroke towards a neighbouring square of the group reaches half
// across the gap (the neighbour's stroke meets it), any other one OuterMark
// into the free space around the group.
void drawCutMarks(QPainter &painter, const Scale &scale, const Box &square, double gap, bool left,
                  bool right, bool above, bool below)
{
    const double toLeft = left ? gap / 2 : OuterMark;
    const double toRight = right ? gap / 2 : OuterMark;
    const double up = above ? gap / 2 : OuterMark;
    const double down = below ? gap / 2 : OuterMark;
    auto stroke = [&](double x1, double y1, double x2, double y2) {
        if (x1 != x2 || y1 != y2)
            painter.drawLine(QPointF(scale(x1), scale(y1)), QPointF(scale(x2), scale(y2)));
    };
    for (const double y : {square.y, square.bottom()}) {
        stroke(square.x, y, square.x - toLeft, y);
        stroke(square.right(), y, square.right() + toRight, y);
    }
    for (const double x : {square.x, square.right()}) {
        stroke(x, square.y, x, square.y - up);
        stroke(x, square.bottom(), x, square.bottom() + down);
    }
}

template<std::size_t N>
void drawSquares(QPainter &painter, const Scale &scale, const SheetLayout &layout,
                 const std::array<Box, N> &squares, const std::array<QString, N> &captions,
                 const std::array<double, N> &sizes, int columns)
{
    const double gap = layout.pitch - layout.cap;
    const int rows = static_cast<int>(N) / columns;
    for (std::size_t i = 0; i < N; ++i) {
        const Box &square = squares[i];
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;

        painter.setClipping(false);
        painter.setPen(QPen(OutlineColour, scale(OutlineWidth)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(scale(square));
        painter.setPen(QPen(Qt::black, scale(MarkWidth), Qt::SolidLine, Qt::FlatCap));
        drawCutMarks(painter, scale, square, gap, column > 0, column + 1 < columns, row > 0,
                     row + 1 < rows);

        // Everything else stays inside the square.
        painter.setClipRect(scale(square));
        const double shrink = layout.cap / CapMm;
        painter.setFont(sheetFont(NumberPointSize * shrink));
        painter.setPen(NumberColour);
        const Box numberBox {square.x + NumberInsetX * shrink, square.y + NumberInsetY * shrink,
                             square.width / 2, square.height / 2};
        painter.drawText(scale(numberBox), Qt::AlignLeft | Qt::AlignTop, QString::number(i + 1));

        // Not clipped to its area: a caption that did not fit would show.
        painter.setFont(sheetFont(sizes[i]));
        painter.setPen(Qt::black);
        painter.drawText(scale(captionArea(square)), CaptionFlags | Qt::TextDontClip, captions[i]);
    }
    painter.setClipping(false);
}

void drawSheet(QPainter &painter, const KeyTables &tables, const std::string &title,
               const SheetLayout &layout, QPaintDevice &device)
{
    const Scale scale(device.logicalDpiX());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);

    painter.setFont(sheetFont(TitlePointSize));
    painter.setPen(Qt::black);
    // A long file name is shortened in the middle so that the rest of the
    // line (the pitch, the cap size, how to print) stays on the page.
    const QRectF titleArea = scale(layout.title);
    const QFontMetricsF titleMetrics(painter.font(), &device);
    const QString before = QStringLiteral("Key legends of ");
    const QString after = QStringLiteral(": key pitch %1 mm, caps %2 mm. Print at actual size "
                                         "(100 %) and cut along the lines.")
                              .arg(QString::fromStdString(formatMm(layout.pitch)),
                                   QString::fromStdString(formatMm(layout.cap)));
    const QString name = titleMetrics.elidedText(
        QString::fromLocal8Bit(title.data(), static_cast<qsizetype>(title.size())), Qt::ElideMiddle,
        titleArea.width() - titleMetrics.horizontalAdvance(before + after));
    // Not clipped: a title that did not fit would show.
    painter.drawText(titleArea,
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                     before + name + after);
    painter.setFont(sheetFont(TitlePointSize, true));
    painter.drawText(scale(layout.lockHeading),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QStringLiteral("KEY LOCK"));

    const CaptionSizes sizes = fitCaptions(tables, layout, device);
    drawSquares(painter, scale, layout, layout.keys, keyCaptions(tables), sizes.keys, GridColumns);
    drawSquares(painter, scale, layout, layout.locks, lockCaptions(tables), sizes.locks, LockCount);
}

Status drawingFailed(const std::string &what)
{
    return Status::failure("", "cannot draw the legend sheet: " + what);
}

Status renderPdf(const KeyTables &tables, const std::string &title, const SheetLayout &layout,
                 Paper paper, std::string &bytes)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(PdfDotsPerInch);
        writer.setPageLayout(QPageLayout(QPageSize(pageSize(paper).id), QPageLayout::Landscape,
                                         QMarginsF(), QPageLayout::Millimeter));
        writer.setTitle(
            QStringLiteral("Key legends of %1")
                .arg(QString::fromLocal8Bit(title.data(), static_cast<qsizetype>(title.size()))));
        writer.setCreator(QStringLiteral("Vextrel"));
        QPainter painter;
        if (!painter.begin(&writer))
            return drawingFailed("the PDF writer did not start");
        drawSheet(painter, tables, title, layout, writer);
        if (!painter.end())
            return drawingFailed("the PDF writer did not finish");
    }
    bytes.assign(buffer.data().constData(), static_cast<std::size_t>(buffer.data().size()));
    return Status::success();
}

Status renderPng(const KeyTables &tables, const std::string &title, const SheetLayout &layout,
                 std::string &bytes)
{
    const Scale scale(PngDotsPerInch);
    QImage image(static_cast<int>(std::lround(scale(layout.pageWidth))),
                 static_cast<int>(std::lround(scale(layout.pageHeight))), QImage::Format_RGB32);
    if (image.isNull())
        return drawingFailed("not enough memory for the image");
    const int dotsPerMetre = static_cast<int>(std::lround(PngDotsPerInch / MmPerInch * 1000));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    {
        QPainter painter;
        if (!painter.begin(&image))
            return drawingFailed("the painter did not start");
        drawSheet(painter, tables, title, layout, image);
    }
    // Black, white and greys: one byte a pixel is all the sheet needs.
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!grey.save(&buffer, "PNG"))
        return drawingFailed("the PNG writer failed");
    bytes.assign(buffer.data().constData(), static_cast<std::size_t>(buffer.data().size()));
    return Status::success();
}

} // namespace

const char *paperName(Paper paper)
{
    return paper == Paper::Letter ? "Letter" : "A4";
}

std::optional<Paper> paperNamed(std::string_view name)
{
    std::string lower;
    for (const char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "a4")
        return Paper::A4;
    if (lower == "letter")
        return Paper::Letter;
    return std::nullopt;
}

std::optional<SheetFormat> formatOfFile(const std::filesystem::path &file)
{
    std::string extension;
    for (const char c : file.extension().string())
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".pdf")
        return SheetFormat::Pdf;
    if (extension == ".png")
        return SheetFormat::Png;
    return std::nullopt;
}

double largestPitchMm(Paper paper)
{
    const PageSize page = pageSize(paper);
    // Across: 12 pitches and a cap, with the outer marks, inside the margins.
    const double across = (page.width - 2 * PageMargin - 2 * OuterMark - CapMm) / (GridColumns - 1);
    // Down: the title, 5 pitches and a cap, the heading and the key-lock row.
    const double below = lockTop(lockHeadingTop(0)) + CapMm + OuterMark;
    const double down = (page.height - PageMargin - gridTop() - CapMm - below) / (GridRows - 1);
    return std::floor(std::min(across, down) * 100) / 100;
}

std::string optionsProblem(const SheetOptions &options)
{
    const double largest = largestPitchMm(options.paper);
    if (std::isfinite(options.pitchMm) && options.pitchMm >= SmallestPitchMm
        && options.pitchMm <= largest)
        return {};
    return "the key pitch must be from " + formatMm(SmallestPitchMm) + " to " + formatMm(largest)
        + " mm on " + paperName(options.paper) + " paper";
}

SheetLayout layOutSheet(const SheetOptions &options)
{
    const PageSize page = pageSize(options.paper);
    SheetLayout layout;
    layout.pageWidth = page.width;
    layout.pageHeight = page.height;
    layout.pitch = options.pitchMm;
    layout.cap = capFor(options.pitchMm);
    const double gridWidth = (GridColumns - 1) * layout.pitch + layout.cap;
    const double left = (page.width - gridWidth) / 2;
    const double top = gridTop();
    // The title starts above the grid and may run on to the right margin.
    layout.title = {left, PageMargin, page.width - PageMargin - left, TitleHeight};
    for (int n = 1; n <= KeyCount; ++n)
        layout.keys[n - 1] = {left + keyColumn(n) * layout.pitch, top + keyRow(n) * layout.pitch,
                              layout.cap, layout.cap};
    const double headingTop = lockHeadingTop(top + (GridRows - 1) * layout.pitch + layout.cap);
    layout.lockHeading = {left, headingTop, gridWidth, HeadingHeight};
    for (int i = 1; i <= LockCount; ++i)
        layout.locks[i - 1]
            = {left + (i - 1) * layout.pitch, lockTop(headingTop), layout.cap, layout.cap};
    return layout;
}

Box captionArea(const Box &square)
{
    const double shrink = square.width / CapMm;
    const double dx = CaptionInsetX * shrink;
    const double dy = CaptionInsetY * shrink;
    return {square.x + dx, square.y + dy, square.width - 2 * dx, square.height - 2 * dy};
}

QString captionText(std::string_view caption)
{
    QString text = QString::fromLatin1(caption.data(), static_cast<qsizetype>(caption.size()));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

CaptionSizes fitCaptions(const KeyTables &tables, const SheetLayout &layout, QPaintDevice &device)
{
    CaptionSizes sizes;
    fitGroup(keyCaptions(tables), layout.keys, device, sizes.keys);
    fitGroup(lockCaptions(tables), layout.locks, device, sizes.locks);
    return sizes;
}

Status renderLegendSheet(const KeyTables &tables, const std::string &title,
                         const SheetOptions &options, SheetFormat format, std::string &bytes)
{
    if (const std::string problem = optionsProblem(options); !problem.empty())
        return drawingFailed(problem);
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return drawingFailed("no QGuiApplication");
    const SheetLayout layout = layOutSheet(options);
    if (format == SheetFormat::Pdf)
        return renderPdf(tables, title, layout, options.paper, bytes);
    return renderPng(tables, title, layout, bytes);
}

Status writeLegendSheet(const KeyTables &tables, const std::string &title,
                        const SheetOptions &options, const std::filesystem::path &out)
{
    const auto format = formatOfFile(out);
    if (!format)
        return Status::failure(out.string(), "a legend sheet is a .pdf or a .png file");
    const OffscreenGui gui;
    if (!gui.ready())
        return drawingFailed("the program runs no QGuiApplication");
    std::string bytes;
    if (Status rendered = renderLegendSheet(tables, title, options, *format, bytes); !rendered)
        return rendered;
    return writeFileAtomically(out, bytes);
}

namespace {

QtMessageHandler previousHandler = nullptr;

// The offscreen platform asks for a runtime folder it never uses and warns
// when XDG_RUNTIME_DIR is not set (as over SSH, or under sudo); a command
// that draws a sheet has nothing to say about that. Everything else is
// passed on.
void dropRuntimeFolderWarning(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: ")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

OffscreenGui::OffscreenGui()
{
    if (QCoreApplication *existing = QCoreApplication::instance()) {
        m_ready = qobject_cast<QGuiApplication *>(existing) != nullptr;
        return;
    }
    // QCoreApplication sets the locale from the environment; the program
    // goes on under the one it had.
    if (const char *locale = std::setlocale(LC_ALL, nullptr))
        m_locale = locale;
    previousHandler = qInstallMessageHandler(dropRuntimeFolderWarning);
    m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
    m_ready = true;
}

OffscreenGui::~OffscreenGui()
{
    if (!m_app)
        return;
    m_app.reset();
    qInstallMessageHandler(previousHandler);
    if (!m_locale.empty())
        std::setlocale(LC_ALL, m_locale.c_str());
}

} // namespace vextrel::legend
