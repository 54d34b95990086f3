#include "movie/movie_player.h"

#include "movie/lean_painting.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <algorithm>
#include <cmath>

TMoviePlayer::TMoviePlayer(TMovie movie) : FMovie(std::move(movie)) {
    // The first frame: every clip at its frame 1, playing unless it stops there.
    FPlayheads.reserve(FMovie.Scene.size());
    for (const TMovieInstance& instance : FMovie.Scene)
        FPlayheads.push_back(Start(instance));
    // Its script registers the functions for external calls (a later registration of a name replaces an
    // earlier one).
    for (std::size_t i = 0; i < FMovie.Functions.size(); ++i)
        FFunctions[FMovie.Functions[i].Name] = i;
}

TMoviePlayer::TPlayhead TMoviePlayer::Start(const TMovieInstance& instance) const {
    const TMovieClip& clip = FMovie.Clips[instance.Clip];
    return TPlayhead{1, !clip.StopsAtFirstFrame && clip.Frames.size() > 1, false};
}

bool TMoviePlayer::HasFunction(const QString& name) const {
    return FFunctions.count(name) != 0;
}

std::optional<int> TMoviePlayer::FrameArgument(const QString& text) {
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int frame = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        frame = frame * 10 + (c.unicode() - '0');
    }
    if (frame < 1)
        return std::nullopt;
    return frame;
}

bool TMoviePlayer::Call(const QString& name, const QStringList& arguments) {
    const auto found = FFunctions.find(name);
    if (found == FFunctions.end() || arguments.isEmpty())
        return false;
    const std::optional<int> frame = FrameArgument(arguments.first());
    if (!frame)
        return false;
    const TMovieFunction& function = FMovie.Functions[found->second];
    for (const QString& target : function.Targets) {
        for (std::size_t i = 0; i < FMovie.Scene.size(); ++i) {
            if (FMovie.Scene[i].Name != target)
                continue;
            const int frames = static_cast<int>(FMovie.Clips[FMovie.Scene[i].Clip].Frames.size());
            FPlayheads[i].Frame = std::min(*frame, frames);
            FPlayheads[i].Playing = function.Action == EMovieAction::GotoAndPlay && frames > 1;
            FPlayheads[i].MovedByFunction = true;
        }
    }
    return true;
}

bool TMoviePlayer::Tick(bool loop) {
    bool changed = false;
    for (std::size_t i = 0; i < FPlayheads.size(); ++i) {
        TPlayhead& head = FPlayheads[i];
        if (!head.Playing)
            continue;
        const int frames = static_cast<int>(FMovie.Clips[FMovie.Scene[i].Clip].Frames.size());
        if (head.Frame < frames) {
            ++head.Frame;
            changed = true;
        } else if (loop) {
            head.Frame = 1;
            changed = true;
        } else {
            head.Playing = false;
        }
    }
    return changed;
}

void TMoviePlayer::Rewind() {
    for (std::size_t i = 0; i < FPlayheads.size(); ++i)
        if (!FPlayheads[i].MovedByFunction)
            FPlayheads[i] = Start(FMovie.Scene[i]);
}

bool TMoviePlayer::IsPlaying() const {
    return std::any_of(FPlayheads.begin(), FPlayheads.end(), [](const TPlayhead& h) { return h.Playing; });
}

std::optional<int> TMoviePlayer::InstanceFrame(const QString& instance) const {
    for (std::size_t i = 0; i < FMovie.Scene.size(); ++i)
        if (FMovie.Scene[i].Name == instance)
            return FPlayheads[i].Frame;
    return std::nullopt;
}

const std::vector<TMovieItem>& TMoviePlayer::ItemsOf(std::size_t instance) const {
    return FMovie.Clips[FMovie.Scene[instance].Clip]
        .Frames[static_cast<std::size_t>(FPlayheads[instance].Frame - 1)];
}

QRectF TMoviePlayer::BoundsOf(std::size_t instance) const {
    QRectF bounds;
    for (const TMovieItem& item : ItemsOf(instance)) {
        const QTransform transform = item.Transform * FMovie.Scene[instance].Transform;
        for (const TMovieShape& shape : FMovie.Drawings[item.Drawing].Shapes) {
            const qreal grow = shape.Stroke.alpha() > 0 ? shape.StrokeWidth / 2 : 0;
            const QRectF box = shape.Path.controlPointRect().adjusted(-grow, -grow, grow, grow);
            bounds = bounds.united(transform.mapRect(box));
        }
    }
    return bounds;
}

QRectF TMoviePlayer::InstanceBounds(const QString& instance) const {
    QRectF bounds;
    for (std::size_t i = 0; i < FMovie.Scene.size(); ++i)
        if (FMovie.Scene[i].Name == instance)
            bounds = bounds.united(BoundsOf(i));
    return bounds;
}

QRectF TMoviePlayer::PlayingBounds() const {
    QRectF bounds;
    for (std::size_t i = 0; i < FMovie.Scene.size(); ++i)
        if (FPlayheads[i].Playing)
            bounds = bounds.united(BoundsOf(i));
    return bounds;
}

const QPainterPath& TMoviePlayer::StrokeOutline(std::size_t drawing, std::size_t shape) const {
    if (FOutlines.size() != FMovie.Drawings.size())
        FOutlines.resize(FMovie.Drawings.size());
    auto& outlines = FOutlines[drawing];
    const TMovieDrawing& shapes = FMovie.Drawings[drawing];
    if (outlines.size() != shapes.Shapes.size())
        outlines.resize(shapes.Shapes.size());
    std::optional<QPainterPath>& outline = outlines[shape];
    if (!outline) {
        const TMovieShape& s = shapes.Shapes[shape];
        QPainterPathStroker stroker;
        stroker.setWidth(s.StrokeWidth);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        outline = LeanPainting::ExactPath(stroker.createStroke(s.Path));
    }
    return *outline;
}

void TMoviePlayer::DrawItems(QPainter& painter, const std::vector<TMovieItem>& items) const {
    const QTransform base = painter.transform();
    painter.setPen(Qt::NoPen);
    for (const TMovieItem& item : items) {
        painter.setTransform(item.Transform * base);
        const std::vector<TMovieShape>& shapes = FMovie.Drawings[item.Drawing].Shapes;
        for (std::size_t i = 0; i < shapes.size(); ++i) {
            const TMovieShape& shape = shapes[i];
            if (shape.FillKind == EMovieFill::Solid) {
                LeanPainting::FillPath(painter, shape.Path, shape.Fill);
            } else if (shape.FillKind == EMovieFill::LinearGradient) {
                QLinearGradient gradient(shape.GradientStart, shape.GradientEnd);
                for (const auto& [position, colour] : shape.GradientStops)
                    gradient.setColorAt(position, colour);
                LeanPainting::FillPath(painter, shape.Path, gradient);
            }
            if (shape.Stroke.alpha() > 0 && shape.StrokeWidth > 0)
                LeanPainting::FillPath(painter, StrokeOutline(item.Drawing, i), shape.Stroke);
        }
    }
    painter.setTransform(base);
}

void TMoviePlayer::Render(QPainter& painter) const {
    RenderInstances(painter, 0, FMovie.Scene.size());
}

void TMoviePlayer::RenderInstances(QPainter& painter, std::size_t from, std::size_t to) const {
    const QTransform base = painter.transform();
    for (std::size_t i = from; i < to && i < FMovie.Scene.size(); ++i) {
        painter.setTransform(FMovie.Scene[i].Transform * base);
        DrawItems(painter, ItemsOf(i));
    }
    painter.setTransform(base);
}

void TMoviePlayer::RenderInstancesFromSprites(QPainter& painter, std::size_t from, std::size_t to) const {
    // The kept pictures are bounded; past the bound they are all dropped and made again as needed.
    constexpr qint64 MaxSpriteBytes = 32ll * 1024 * 1024;
    constexpr int Steps = 4; // places snap to a quarter of a device pixel
    const QTransform base = painter.transform();
    const QTransform device = painter.deviceTransform();
    const QTransform toLogical =
        device.inverted() * base; // device pixels back into the painter's coordinates
    const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
    for (std::size_t i = from; i < to && i < FMovie.Scene.size(); ++i) {
        for (const TMovieItem& item : ItemsOf(i)) {
            const QTransform t = item.Transform * FMovie.Scene[i].Transform * device;
            const qreal snappedX = std::round(t.dx() * Steps) / Steps;
            const qreal snappedY = std::round(t.dy() * Steps) / Steps;
            const QPoint whole(static_cast<int>(std::floor(snappedX)),
                               static_cast<int>(std::floor(snappedY)));
            const int fx = static_cast<int>(std::lround((snappedX - whole.x()) * Steps));
            const int fy = static_cast<int>(std::lround((snappedY - whole.y()) * Steps));
            auto scaled = [](qreal v) { return static_cast<qint64>(std::llround(v * 1e6)); };
            const std::array<qint64, 7> key{item.Drawing,       scaled(t.m11()), scaled(t.m12()),
                                            scaled(t.m21()),    scaled(t.m22()), fx * Steps + fy,
                                            antialiased ? 1 : 0};
            auto found = FSprites.find(key);
            if (found == FSprites.end()) {
                // The drawing as it lands: turned and scaled, at its snapped fraction of a pixel.
                const QTransform shape(t.m11(), t.m12(), t.m21(), t.m22(), qreal(fx) / Steps,
                                       qreal(fy) / Steps);
                QRectF bounds;
                const std::vector<TMovieShape>& shapes = FMovie.Drawings[item.Drawing].Shapes;
                for (const TMovieShape& s : shapes) {
                    const qreal grow = s.Stroke.alpha() > 0 ? s.StrokeWidth / 2 : 0;
                    bounds = bounds.united(s.Path.controlPointRect().adjusted(-grow, -grow, grow, grow));
                }
                const QRect area = shape.mapRect(bounds).toAlignedRect().adjusted(-2, -2, 2, 2);
                TSprite sprite;
                if (!area.isEmpty() && area.width() < 4096 && area.height() < 4096) {
                    sprite.Picture = LeanPainting::PaintPicture(
                        area.size(), QImage::Format_ARGB32_Premultiplied, Qt::transparent, [&](QPainter& p) {
                            p.setRenderHint(QPainter::Antialiasing, antialiased);
                            p.setTransform(shape * QTransform::fromTranslate(-area.x(), -area.y()));
                            DrawItems(p, {TMovieItem{item.Drawing, QTransform()}});
                        });
                    sprite.Offset = area.topLeft();
                }
                if (FSpriteBytes + sprite.Picture.sizeInBytes() > MaxSpriteBytes) {
                    FSprites.clear();
                    FSpriteBytes = 0;
                }
                FSpriteBytes += sprite.Picture.sizeInBytes();
                found = FSprites.emplace(key, std::move(sprite)).first;
            }
            if (found->second.Picture.isNull())
                continue;
            // Copied in device pixels: a picture made for exactly this turn and scale.
            painter.setTransform(toLogical);
            painter.drawImage(whole + found->second.Offset, found->second.Picture);
        }
    }
    painter.setTransform(base);
}

std::size_t TMoviePlayer::StillBase() const {
    std::size_t n = 0;
    while (n < FPlayheads.size() && !FPlayheads[n].Playing)
        ++n;
    return n;
}

std::vector<int> TMoviePlayer::StillFrames() const {
    std::vector<int> frames;
    for (std::size_t i = 0; i < StillBase(); ++i)
        frames.push_back(FPlayheads[i].Frame);
    return frames;
}
