#include "movie/movie_format.h"

#include "movie/lean_painting.h"
#include "platform/nest_error.h"

#include <bit>
#include <cmath>
#include <limits>

namespace {

constexpr char Magic[4] = {'B', 'N', 'M', 'V'};
constexpr std::uint16_t Version = 1;
// Far beyond any movie of the program; keeps a broken count from asking for gigabytes.
constexpr std::uint32_t MaxElements = 1u << 20;
// Coordinates, transform factors and widths beyond these would only make drawing slow or meaningless.
constexpr float MaxNumber = 1e6f;
constexpr float MaxStrokeWidth = 1000.0f;

// ---- writing ----

class TWriter {
public:
    void U8(unsigned v) { FBytes.append(static_cast<char>(v & 0xFF)); }
    void U16(std::size_t v) {
        if (v > 0xFFFF)
            throw ENestError(QStringLiteral("A count or index of the movie is over 65535."));
        U8(static_cast<unsigned>(v));
        U8(static_cast<unsigned>(v >> 8));
    }
    void U32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            U8(v >> (8 * i));
    }
    void F32(double v) { U32(std::bit_cast<std::uint32_t>(static_cast<float>(v))); }
    void Colour(const QColor& c) { U32(c.isValid() ? c.rgba() : 0u); }
    void Point(const QPointF& p) {
        F32(p.x());
        F32(p.y());
    }
    void Text(const QString& s) {
        const QByteArray utf8 = s.toUtf8();
        U16(static_cast<std::size_t>(utf8.size()));
        FBytes.append(utf8);
    }
    void Transform(const QTransform& t) {
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
            F32(v);
    }
    QByteArray FBytes;
};

void WritePath(TWriter& w, const QPainterPath& path) {
    w.U8(path.fillRule() == Qt::WindingFill ? 1 : 0);
    std::uint32_t count = 0;
    for (int i = 0; i < path.elementCount(); ++i)
        if (path.elementAt(i).type != QPainterPath::CurveToDataElement)
            ++count;
    w.U32(count);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            w.U8(0);
            w.Point(e);
            break;
        case QPainterPath::LineToElement:
            w.U8(1);
            w.Point(e);
            break;
        case QPainterPath::CurveToElement:
            if (i + 2 >= path.elementCount())
                throw ENestError(QStringLiteral("A curve of the movie lacks its points."));
            w.U8(2);
            w.Point(e);
            w.Point(path.elementAt(i + 1));
            w.Point(path.elementAt(i + 2));
            i += 2;
            break;
        case QPainterPath::CurveToDataElement:
            throw ENestError(QStringLiteral("A curve of the movie lacks its start."));
        }
    }
}

void WriteShape(TWriter& w, const TMovieShape& shape) {
    w.U8(static_cast<unsigned>(shape.FillKind));
    if (shape.FillKind == EMovieFill::Solid) {
        w.Colour(shape.Fill);
    } else if (shape.FillKind == EMovieFill::LinearGradient) {
        w.Point(shape.GradientStart);
        w.Point(shape.GradientEnd);
        if (shape.GradientStops.size() > 255)
            throw ENestError(QStringLiteral("A gradient of the movie has more than 255 stops."));
        w.U8(static_cast<unsigned>(shape.GradientStops.size()));
        for (const auto& [position, colour] : shape.GradientStops) {
            w.F32(position);
            w.Colour(colour);
        }
    }
    w.Colour(shape.Stroke);
    w.F32(shape.StrokeWidth);
    WritePath(w, shape.Path);
}

// ---- reading ----

class TReader {
public:
    explicit TReader(const QByteArray& bytes) : FBytes(bytes) {}

    unsigned U8() {
        Need(1);
        return static_cast<unsigned char>(FBytes[FPos++]);
    }
    std::uint16_t U16() {
        const unsigned lo = U8();
        return static_cast<std::uint16_t>(lo | (U8() << 8));
    }
    std::uint32_t U32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= static_cast<std::uint32_t>(U8()) << (8 * i);
        return v;
    }
    float F32() {
        const float v = std::bit_cast<float>(U32());
        if (!std::isfinite(v) || std::fabs(v) > MaxNumber)
            Fail(QStringLiteral("a number that is not finite or out of range"));
        return v;
    }
    QColor Colour() { return QColor::fromRgba(U32()); }
    QPointF Point() {
        const float x = F32();
        return QPointF(x, F32());
    }
    QString Text() {
        const std::uint16_t size = U16();
        Need(size);
        const QString s = QString::fromUtf8(FBytes.constData() + FPos, size);
        FPos += size;
        return s;
    }
    QTransform Transform() {
        float m[6];
        for (float& v : m)
            v = F32();
        return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    // Counts whose items take at least minBytes each cannot exceed what is left.
    std::uint32_t Count(std::uint32_t count, std::size_t minBytes) {
        if (count > MaxElements || count * minBytes > static_cast<std::size_t>(FBytes.size() - FPos))
            Fail(QStringLiteral("a count larger than the movie"));
        return count;
    }
    bool AtEnd() const { return FPos == FBytes.size(); }
    [[noreturn]] void Fail(const QString& what) const {
        throw ENestError(QStringLiteral("Not a movie: ") + what + QStringLiteral(" at byte %1.").arg(FPos));
    }

private:
    void Need(qsizetype n) {
        if (FBytes.size() - FPos < n)
            Fail(QStringLiteral("the data ends too early"));
    }
    const QByteArray& FBytes;
    qsizetype FPos = 0;
};

QPainterPath ReadPath(TReader& r) {
    QPainterPath path;
    const unsigned rule = r.U8();
    if (rule > 1)
        r.Fail(QStringLiteral("an unknown fill rule"));
    path.setFillRule(rule == 1 ? Qt::WindingFill : Qt::OddEvenFill);
    const std::uint32_t count = r.Count(r.U32(), 9);
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned kind = r.U8();
        if (i == 0 && kind != 0)
            r.Fail(QStringLiteral("a path that does not begin with a move"));
        if (kind == 0) {
            path.moveTo(r.Point());
        } else if (kind == 1) {
            path.lineTo(r.Point());
        } else if (kind == 2) {
            const QPointF c1 = r.Point();
            const QPointF c2 = r.Point();
            path.cubicTo(c1, c2, r.Point());
        } else {
            r.Fail(QStringLiteral("an unknown path element"));
        }
    }
    return LeanPainting::ExactPath(path); // a movie keeps its paths for its whole life
}

TMovieShape ReadShape(TReader& r) {
    TMovieShape shape;
    const unsigned kind = r.U8();
    if (kind > 2)
        r.Fail(QStringLiteral("an unknown fill"));
    shape.FillKind = static_cast<EMovieFill>(kind);
    if (shape.FillKind == EMovieFill::Solid) {
        shape.Fill = r.Colour();
    } else if (shape.FillKind == EMovieFill::LinearGradient) {
        shape.GradientStart = r.Point();
        shape.GradientEnd = r.Point();
        const unsigned stops = r.U8();
        for (unsigned i = 0; i < stops; ++i) {
            const float position = r.F32();
            if (position < 0 || position > 1)
                r.Fail(QStringLiteral("a gradient stop outside 0 to 1"));
            shape.GradientStops.emplace_back(position, r.Colour());
        }
    }
    shape.Stroke = r.Colour();
    shape.StrokeWidth = r.F32();
    if (shape.StrokeWidth < 0 || shape.StrokeWidth > MaxStrokeWidth)
        r.Fail(QStringLiteral("a stroke width out of range"));
    shape.Path = ReadPath(r);
    return shape;
}

} // namespace

QByteArray MovieFormat::Write(const TMovie& movie) {
    TWriter w;
    w.FBytes.append(Magic, sizeof Magic);
    w.U16(Version);
    w.U16(static_cast<std::size_t>(movie.Stage.width()));
    w.U16(static_cast<std::size_t>(movie.Stage.height()));
    w.U16(static_cast<std::size_t>(movie.FrameRate));
    w.Colour(movie.Background);
    w.U16(movie.Drawings.size());
    for (const TMovieDrawing& drawing : movie.Drawings) {
        w.U16(drawing.Shapes.size());
        for (const TMovieShape& shape : drawing.Shapes)
            WriteShape(w, shape);
    }
    w.U16(movie.Clips.size());
    for (const TMovieClip& clip : movie.Clips) {
        w.Text(clip.Name);
        w.U8(clip.StopsAtFirstFrame ? 1 : 0);
        w.U16(clip.Frames.size());
        for (const auto& frame : clip.Frames) {
            w.U16(frame.size());
            for (const TMovieItem& item : frame) {
                w.U16(item.Drawing);
                w.Transform(item.Transform);
            }
        }
    }
    w.U16(movie.Scene.size());
    for (const TMovieInstance& instance : movie.Scene) {
        w.Text(instance.Name);
        w.U16(instance.Clip);
        w.Transform(instance.Transform);
    }
    w.U16(movie.Functions.size());
    for (const TMovieFunction& function : movie.Functions) {
        w.Text(function.Name);
        w.U8(static_cast<unsigned>(function.Action));
        w.U16(function.Targets.size());
        for (const QString& target : function.Targets)
            w.Text(target);
    }
    return w.FBytes;
}

TMovie MovieFormat::Read(const QByteArray& bytes) {
    TReader r(bytes);
    if (!bytes.startsWith(QByteArray(Magic, sizeof Magic)))
        r.Fail(QStringLiteral("no movie signature"));
    for (std::size_t i = 0; i < sizeof Magic; ++i)
        r.U8();
    if (r.U16() != Version)
        r.Fail(QStringLiteral("an unknown version"));
    TMovie movie;
    const int width = r.U16();
    const int height = r.U16();
    movie.Stage = QSize(width, height);
    movie.FrameRate = r.U16();
    if (movie.Stage.isEmpty() || movie.FrameRate == 0)
        r.Fail(QStringLiteral("an empty stage or no frame rate"));
    movie.Background = r.Colour();

    const std::uint16_t drawings = r.Count(r.U16(), 2);
    movie.Drawings.resize(drawings);
    for (TMovieDrawing& drawing : movie.Drawings) {
        const std::uint16_t shapes = r.Count(r.U16(), 14);
        for (std::uint16_t i = 0; i < shapes; ++i)
            drawing.Shapes.push_back(ReadShape(r));
    }

    const std::uint16_t clips = r.Count(r.U16(), 5);
    movie.Clips.resize(clips);
    for (TMovieClip& clip : movie.Clips) {
        clip.Name = r.Text();
        const unsigned flags = r.U8();
        if (flags > 1)
            r.Fail(QStringLiteral("unknown clip flags"));
        clip.StopsAtFirstFrame = flags == 1;
        const std::uint16_t frames = r.Count(r.U16(), 2);
        if (frames == 0)
            r.Fail(QStringLiteral("a clip without frames"));
        clip.Frames.resize(frames);
        for (auto& frame : clip.Frames) {
            const std::uint16_t items = r.Count(r.U16(), 26);
            for (std::uint16_t i = 0; i < items; ++i) {
                TMovieItem item;
                item.Drawing = r.U16();
                if (item.Drawing >= drawings)
                    r.Fail(QStringLiteral("a drawing index out of range"));
                item.Transform = r.Transform();
                frame.push_back(item);
            }
        }
    }

    const std::uint16_t instances = r.Count(r.U16(), 28);
    for (std::uint16_t i = 0; i < instances; ++i) {
        TMovieInstance instance;
        instance.Name = r.Text();
        instance.Clip = r.U16();
        if (instance.Clip >= clips)
            r.Fail(QStringLiteral("a clip index out of range"));
        instance.Transform = r.Transform();
        movie.Scene.push_back(instance);
    }

    const std::uint16_t functions = r.Count(r.U16(), 5);
    for (std::uint16_t i = 0; i < functions; ++i) {
        TMovieFunction function;
        function.Name = r.Text();
        const unsigned action = r.U8();
        if (action != 1 && action != 2)
            r.Fail(QStringLiteral("an unknown action"));
        function.Action = static_cast<EMovieAction>(action);
        const std::uint16_t targets = r.Count(r.U16(), 2);
        for (std::uint16_t t = 0; t < targets; ++t)
            function.Targets.push_back(r.Text());
        movie.Functions.push_back(function);
    }
    if (!r.AtEnd())
        r.Fail(QStringLiteral("data after the end"));
    return movie;
}
