/*
 * Holds the per-channel results that the pane draws, and declares the steps that fill and paint
 * them. A channel entry carries one histogram per section, plus the name, units and colour it is
 * drawn with. The painting helpers are const and pass a rectangle and a percent scale down from
 * tile to axes, bars and line, so drawing leaves the stored results as they are. The watched
 * objects sit behind QPointers, which turn null when their object is destroyed, while the rebuild
 * timer is owned.
 */
#pragma once

// The histogram pane: for each plotted channel, how its full-fidelity samples inside the visible
// window spread over symmetric bins, per shown lap, with rebound and bump statistics. The data is
// computed on the GUI thread when its inputs change; painting only draws the stored results.

#include "analysistypes.h"
#include "histogrambins.h"
#include "kavoriid.h"
#include "logbar.h"
#include "plot.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

class HistogramSettings;
class LogsDataPresenter;
class PlotPresenter;
class SingleShotTimer;

// The channel's value at x, interpolated between the samples either side; the nearer end's value
// outside them; NaN for no samples or a non-finite x.
double valueAtX(const QList<LogBar> &bars, double x);

class HistogramPlot : public Plot
{
    Q_OBJECT
    Q_PROPERTY(QObject *plotPresenter READ plotPresenter WRITE set_plotPresenter NOTIFY plotPresenterChanged)
    Q_PROPERTY(QList<QColor> defaultChannelColors READ defaultChannelColors WRITE set_defaultChannelColors NOTIFY
                   defaultChannelColorsChanged)
    Q_PROPERTY(QList<QColor> overlayColors READ overlayColors WRITE set_overlayColors NOTIFY overlayColorsChanged)
    Q_PROPERTY(double gridlineDensity READ gridlineDensity WRITE set_gridlineDensity NOTIFY gridlineDensityChanged)

public:
    struct SectionHistogram
    {
        // The section number is stored here and in SectionLap, so a histogram can be matched to
        // its lap by number and not by list position.
        int section = 0;
        HistogramStatistics result;
    };
    struct ChannelHistogram
    {
        // Name, units and colour are held by value next to the id, so a stored entry can be
        // labelled without looking the channel up again.
        KavoriId::Raw channelId = 0;
        QString name;
        QString units;
        QColor colour;
        QList<SectionHistogram> sections;
        // NaN stands for no value yet. NaN compares unequal even to itself, so test it with
        // std::isnan and not with ==.
        double cursorValue = std::numeric_limits<double>::quiet_NaN();
    };
    struct SectionLap
    {
        int section = 0;
        LapIdentifier lap;
    };

    static constexpr int rebuildDelayMs = 50;

    explicit HistogramPlot(QQuickItem *parent = nullptr);
    // Declared here and defined elsewhere because SingleShotTimer is only forward-declared: the
    // unique_ptr can destroy it only where the type is complete.
    ~HistogramPlot() override;

    QObject *plotPresenter() const { return m_plotPresenter; }
    QList<QColor> defaultChannelColors() const { return m_defaultChannelColors; }
    QList<QColor> overlayColors() const { return m_overlayColors; }
    double gridlineDensity() const { return m_gridlineDensity; }

    // Replaces the timer that coalesces viewport changes (tests hand in one they fire by hand).
    void setRebuildTimer(std::unique_ptr<SingleShotTimer> timer);

    // A reference to the live list, which a rebuild may change; copy it to keep one set of
    // results.
    const QList<ChannelHistogram> &results() const { return m_results; }
    QList<SectionLap> displayedSections() const;
    QColor channelColour(int index, const PlotChannelSettings &settings) const;
    HistogramBinSettings binSpec() const;
    double percentScaleMax() const;
    static QString formatHistogramStatistic(double value);
    static int maxTickCountForDensity(double density);

    void paint(QPainter *painter) override;

public slots:
    bool set_plotPresenter(QObject *plotPresenter);
    bool set_defaultChannelColors(const QList<QColor> &colors);
    bool set_overlayColors(const QList<QColor> &colors);
    bool set_gridlineDensity(double density);

    void rebuildNow();
    void scheduleRebuild();
    void rebuildHistograms();
    void updateCursorValues();

signals:
    void plotPresenterChanged(QObject *plotPresenter);
    void defaultChannelColorsChanged(const QList<QColor> &colors);
    void overlayColorsChanged(const QList<QColor> &colors);
    void gridlineDensityChanged(double density);

private:
    void attachDataSource(QObject *dataSource);
    void attachPlotPresenter(QObject *plotPresenter);
    void attachHistogramSettings(HistogramSettings *settings);
    // Returns a reference, so each path has to yield a list that outlives the call; a temporary
    // empty list would dangle.
    const QList<LogBar> &barsForChannelAndLap(KavoriId::Raw channel, const LapIdentifier &lap) const;
    PlotChannelSettingsList shownChannelList() const;
    double hiLoBoundary() const;

    void paintTile(QPainter *painter, const QRectF &tile, const ChannelHistogram &channel, double scale) const;
    void paintTileHeader(QPainter *painter, const QRectF &header, const ChannelHistogram &channel) const;
    // The channel pointers are borrowed: the entries must stay alive and in place until the call
    // returns.
    void paintHistogramArea(QPainter *painter, const QRectF &r, const QList<const ChannelHistogram *> &channels,
                            double scale) const;
    void paintAxes(QPainter *painter, const QRectF &r, const HistogramBinSettings &spec, double scale) const;
    // Bars, line and axes agree only when they are given the same rectangle, spec and scale.
    void paintBars(QPainter *painter, const QRectF &r, const HistogramStatistics &h, const HistogramBinSettings &spec,
                   const QColor &colour, bool reference, double scale) const;
    void paintLine(QPainter *painter, const QRectF &r, const HistogramStatistics &h, const HistogramBinSettings &spec,
                   const QColor &colour, double scale) const;

    // The object as the property received it. Once it is destroyed the getter returns null, not a
    // stale address.
    QPointer<QObject> m_plotPresenter;
    QList<QColor> m_defaultChannelColors;
    QList<QColor> m_overlayColors;
    double m_gridlineDensity = 1.0;
    QPointer<LogsDataPresenter> m_logsData;
    QPointer<PlotPresenter> m_presenter;
    QPointer<HistogramSettings> m_settings;
    std::unique_ptr<SingleShotTimer> m_rebuildTimer;
    QList<ChannelHistogram> m_results;
    QFont m_axisFont;
    QFont m_legendFont;
    QList<LogBar> m_noBars;
};

// Points belong to the same drawing only if they were mapped with the same rectangle, spec and
// scale.
QPointF histogramToPixel(const QRectF &r, double value, double percent, const HistogramBinSettings &spec,
                         double scale);
