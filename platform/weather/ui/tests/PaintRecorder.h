// A paint device that keeps what is drawn on it, in its own pixels: each path or polygon as
// polylines with the pen's colour, and each text with the point it is drawn at.
#pragma once

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QTransform>

#include <memory>
#include <vector>

// The device owns its paint engine, and the engine writes back into the device's public lists
// through a plain pointer. Positions are stored after the painter's transform, so a test can
// compare them with pixels of the device. Nothing here empties the lists: a second painter on the
// same recorder adds to them.
class TPaintRecorder : public QPaintDevice {
public:
    struct TLine {
        QPolygonF points;
        QColor colour;
    };
    struct TText {
        QString text;
        QPointF at;
        QColor colour;
    };
    TPaintRecorder(int width, int height) : width_(width), height_(height), engine_(std::make_unique<TEngine>(this)) {}
    std::vector<TLine> lines;
    std::vector<TText> texts;
    QPaintEngine* paintEngine() const override { return engine_.get(); }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return width_;
        case PdmHeight: return height_;
        // At 96 dots to the inch, 960 dots are 254 mm. The integer division drops the fraction, so
        // a width of 900 gives 238.
        case PdmWidthMM: return width_ * 254 / 960;
        case PdmHeightMM: return height_ * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return static_cast<int>(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class TEngine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating any of them, so shapes arrive
        // untransformed and the draw methods below apply the transform.
        explicit TEngine(TPaintRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        // The flags tell which parts of the state changed. Transform and pen are kept between
        // calls because the draw methods are not given them.
        void updateState(const QPaintEngineState& state) override
        {
            if (state.state() & DirtyTransform) transform_ = state.transform();
            if (state.state() & DirtyPen) pen_ = state.pen();
        }
        void drawPath(const QPainterPath& path) override
        {
            // Curves are flattened, and a path with several subpaths gives one line for each of
            // them.
            for (const QPolygonF& p : path.toSubpathPolygons(transform_)) owner_->lines.push_back({p, pen_.color()});
        }
        void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
        {
            // The mode is ignored, so the closing edge of a closed polygon is not added to its
            // points.
            owner_->lines.push_back({transform_.map(QPolygonF(QList<QPointF>(points, points + count))), pen_.color()});
        }
        void drawTextItem(const QPointF& at, const QTextItem& item) override
        {
            // Just the anchor point is mapped; a rotation or flip of the text itself is not
            // recorded.
            owner_->texts.push_back({item.text(), transform_.map(at), pen_.color()});
        }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        Type type() const override { return QPaintEngine::User; }

    private:
        TPaintRecorder* owner_;
        QTransform transform_;
        QPen pen_;
    };
    int width_, height_;
    std::unique_ptr<TEngine> engine_;
};
