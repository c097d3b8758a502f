/*
 * Turns the bars of the shown channels and laps into histograms and keeps them in m_results, which
 * the painting code only reads. Changes of data, channels or settings arrive as signals and end in
 * rebuildHistograms, either at once through rebuildNow or after a delay through scheduleRebuild.
 * Cursor moves take a shorter way that refreshes just the cursor values. Settings, presenter and
 * data source may each be missing; the small getters then supply defaults.
 */
#include "histogramplot.h"

#include "histogramsettings.h"
#include "logsdatapresenter.h"
#include "plotpresenter.h"
#include "propertysetter.h"
#include "singleshottimer.h"

#include <algorithm>
#include <cmath>

namespace {

// Stands for no value; the painting code leaves out a cursor marker that is not finite.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool lapGiven(const LapIdentifier &lap)
{
    // Either part is enough; only an empty first part together with a negative second one means no
    // lap.
    return !lap.first.isEmpty() || lap.second >= 0;
}

} // namespace

// Interpolates between the last point at or before x and the first one after it, which may lie in
// different bars. Between (10, 2) and (20, 6), x = 15 gives 2 + 0.5 * 4 = 4. Bars and their points
// must be in ascending x, since the search stops at the first point beyond x.
double valueAtX(const QList<LogBar> &bars, double x)
{
    if (bars.isEmpty() || !std::isfinite(x))
        return kNaN;
    const QPointF *before = nullptr;
    const QPointF *after = nullptr;
    for (const LogBar &bar : bars) {
        const int count = bar.pointCount();
        if (count == 0)
            continue;
        // A bar that ends before x can contribute only its last point, so its points are not
        // searched.
        if (std::isfinite(bar.xEnd) && bar.xEnd < x) {
            before = bar.pointAt(count - 1);
            continue;
        }
        for (int i = 0; i < count && !after; ++i) {
            const QPointF *p = bar.pointAt(i);
            if (!p || !std::isfinite(p->x()))
                continue;
            if (p->x() <= x)
                before = p;
            else
                after = p;
        }
        if (after)
            break;
    }
    if (before && after && before->x() != after->x()) {
        // When either neighbour is not finite there is no line to follow, so the earlier value is
        // returned as it is, even if it is NaN.
        if (std::isfinite(before->y()) && std::isfinite(after->y()))
            return before->y() + (x - before->x()) / (after->x() - before->x()) * (after->y() - before->y());
        return before->y();
    }
    // Outside the data the nearest end holds: the last value after the end, the first one before
    // the start.
    if (before)
        return before->y();
    if (after)
        return after->y();
    return kNaN;
}

HistogramPlot::HistogramPlot(QQuickItem *parent)
    : Plot(parent), m_axisFont(QStringLiteral("B612")), m_legendFont(QStringLiteral("B612"))
{
    set_legendFontSizePx(12);
    set_axisLabelFontSizePx(12);
    setOpaquePainting(true);
    setAcceptedMouseButtons(Qt::NoButton);
    // rebuildNow uses the timer without a check, so it has to exist before a signal can lead
    // there.
    setRebuildTimer(SingleShotTimer::create());

    connect(this, &Plot::dataSourceChanged, this, &HistogramPlot::attachDataSource);
    connect(this, &HistogramPlot::plotPresenterChanged, this, &HistogramPlot::attachPlotPresenter);
    connect(this, &Plot::channelSettingsChanged, this, &HistogramPlot::rebuildNow);
    // The channel's colour is stored in its result during a rebuild, so a repaint alone would
    // still show the old one.
    connect(this, &HistogramPlot::defaultChannelColorsChanged, this, &HistogramPlot::rebuildNow);
    connect(this, &HistogramPlot::overlayColorsChanged, this, &HistogramPlot::rebuildNow);
    // For changes that leave the histograms as they are and affect only how they are drawn.
    auto repaint = [this] { update(); };
    connect(this, &HistogramPlot::gridlineDensityChanged, this, repaint);
    connect(this, &Plot::legendFontSizePxChanged, this, repaint);
    connect(this, &Plot::axisLabelFontSizePxChanged, this, repaint);
    connect(this, &QQuickItem::widthChanged, this, repaint);
    connect(this, &QQuickItem::heightChanged, this, repaint);
}

HistogramPlot::~HistogramPlot() = default;

void HistogramPlot::setRebuildTimer(std::unique_ptr<SingleShotTimer> timer)
{
    // Replacing the timer destroys the previous one along with its connection. The new one must
    // not be null, as it is used right away.
    m_rebuildTimer = std::move(timer);
    m_rebuildTimer->setInterval(std::chrono::milliseconds(rebuildDelayMs));
    connect(m_rebuildTimer.get(), &SingleShotTimer::timeout, this, &HistogramPlot::rebuildHistograms);
}

bool HistogramPlot::set_plotPresenter(QObject *plotPresenter)
{
    return assignAndNotify(this, m_plotPresenter, plotPresenter, &HistogramPlot::plotPresenterChanged);
}

bool HistogramPlot::set_defaultChannelColors(const QList<QColor> &colors)
{
    return assignAndNotify(this, m_defaultChannelColors, colors, &HistogramPlot::defaultChannelColorsChanged);
}

bool HistogramPlot::set_overlayColors(const QList<QColor> &colors)
{
    return assignAndNotify(this, m_overlayColors, colors, &HistogramPlot::overlayColorsChanged);
}

bool HistogramPlot::set_gridlineDensity(double density)
{
    return assignAndNotify(this, m_gridlineDensity, density, &HistogramPlot::gridlineDensityChanged);
}

// ---- attaching --------------------------------------------------------------------------------

void HistogramPlot::attachDataSource(QObject *dataSource)
{
    // Otherwise the previous source would go on triggering rebuilds of data it no longer supplies.
    if (m_logsData)
        m_logsData->disconnect(this);
    m_logsData = qobject_cast<LogsDataPresenter *>(dataSource);
    // Null or an object of another type clears the picture.
    if (!m_logsData) {
        m_results.clear();
        update();
        return;
    }
    LogsDataPresenter *source = m_logsData;
    connect(source, &LogsDataPresenter::fullFidelityBarsChanged, this, &HistogramPlot::rebuildNow);
    connect(source, &LogsDataPresenter::currentlyOpenFileChanged, this, &HistogramPlot::rebuildNow);
    // A closed log leaves no bars behind, and no histogram of them.
    connect(source, &LogsDataPresenter::logOpenChanged, this, &HistogramPlot::rebuildNow);
    connect(source, &LogsDataPresenter::selectedLapMarkersChanged, this, &HistogramPlot::rebuildNow);
    connect(source, &LogsDataPresenter::channelPropertiesChanged, this, &HistogramPlot::rebuildNow);
    connect(source, &LogsDataPresenter::visibleAreaChanged, this, &HistogramPlot::rebuildNow);
    // Goes through the timer, so a run of viewport changes shares one rebuild. A cursor move
    // leaves the histograms valid and needs none.
    connect(source, &LogsDataPresenter::navigationViewportChanged, this, &HistogramPlot::scheduleRebuild);
    connect(source, &LogsDataPresenter::cursorPositionChanged, this, &HistogramPlot::updateCursorValues);
    rebuildNow();
}

void HistogramPlot::attachPlotPresenter(QObject *plotPresenter)
{
    if (m_presenter)
        m_presenter->disconnect(this);
    // The old settings are let go first, so a null or unsuitable presenter leaves none attached
    // and the defaults apply.
    attachHistogramSettings(nullptr);
    m_presenter = qobject_cast<PlotPresenter *>(plotPresenter);
    if (m_presenter) {
        connect(m_presenter, &PlotPresenter::channelSettingsChanged, this, &HistogramPlot::rebuildNow);
        connect(m_presenter, &PlotPresenter::layoutChanged, this, &HistogramPlot::rebuildNow);
        attachHistogramSettings(m_presenter->histogramSettings());
    }
    rebuildNow();
}

void HistogramPlot::attachHistogramSettings(HistogramSettings *settings)
{
    if (m_settings)
        m_settings->disconnect(this);
    m_settings = settings;
    if (!settings)
        return;
    // Every option, the purely visual ones too, recomputes: the settings announce each change
    // through a signal of their own, and all of them end here.
    const QMetaObject *meta = settings->metaObject();
    // Found by its text signature at run time: renaming rebuildNow or no longer declaring it a
    // slot would still compile, but the settings would stop having any effect.
    const QMetaMethod rebuild = metaObject()->method(metaObject()->indexOfSlot("rebuildNow()"));
    // Starting at the offset skips inherited properties such as objectName.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (property.hasNotifySignal())
            connect(settings, property.notifySignal(), this, rebuild);
    }
}

// ---- data -------------------------------------------------------------------------------------

void HistogramPlot::rebuildNow()
{
    // This rebuild already covers what a waiting one would do.
    m_rebuildTimer->stop();
    rebuildHistograms();
}

void HistogramPlot::scheduleRebuild()
{
    // A running timer is not restarted, so during steady scrolling the histograms still refresh at
    // intervals instead of only after it ends.
    if (!m_rebuildTimer->isActive())
        m_rebuildTimer->start();
}

const QList<LogBar> &HistogramPlot::barsForChannelAndLap(KavoriId::Raw channel, const LapIdentifier &lap) const
{
    // A reference is returned in every case, so missing bars are represented by an empty member
    // list that outlives the call.
    if (!m_logsData)
        return m_noBars;
    const Bars *bars = m_logsData->valueForFileAndChannel(KavoriId(channel), lap);
    return bars ? *bars : m_noBars;
}

PlotChannelSettingsList HistogramPlot::shownChannelList() const
{
    // An attached presenter takes precedence over the list set on the plot itself.
    return m_presenter ? m_presenter->channelSettings() : m_channelSettings;
}

double HistogramPlot::hiLoBoundary() const
{
    return m_settings ? m_settings->hiLoBoundary() : 10.0;
}

void HistogramPlot::rebuildHistograms()
{
    m_results.clear();
    const PlotChannelSettingsList channels = shownChannelList();
    if (!m_logsData || channels.isEmpty()) {
        update();
        return;
    }
    const HistogramBinSettings spec = binSpec();
    const double boundary = hiLoBoundary();
    const bool bumpPositive = m_settings ? m_settings->bumpPositive() : true;
    // Enabled gating without a channel chosen counts as no gating.
    const bool gating = m_settings && m_settings->gatingEnabled() && m_settings->gatingChannelId() != 0;
    const KavoriId::Raw gatingChannel = gating ? KavoriId::Raw(m_settings->gatingChannelId()) : 0;
    const double xMin = m_logsData->navigationLeftX();
    const double xMax = m_logsData->navigationRightX();
    const double cursorX = m_logsData->cursorPosition();
    const QList<SectionLap> sections = displayedSections();
    const ChannelIdToProperties properties = m_logsData->channelProperties();

    m_results.reserve(channels.size());
    int shown = 0;
    for (const PlotChannelSettings &settings : channels) {
        if (settings.hidden || settings.channelID == 0)
            continue;
        ChannelHistogram entry;
        entry.channelId = settings.channelID;
        // Only shown channels advance the index: with the second of three hidden, the third gets
        // default colour 1, not 2.
        entry.colour = channelColour(shown++, settings);
        const auto found = properties.constFind(KavoriId(settings.channelID));
        if (found != properties.cend()) {
            entry.name = found->name;
            entry.units = found->units;
        } else {
            entry.name = QString::number(settings.channelID);
        }
        for (const SectionLap &section : sections) {
            const QList<LogBar> &bars = barsForChannelAndLap(settings.channelID, section.lap);
            // With gating on, a lap that lacks the gating channel passes an empty list, not null.
            const QList<LogBar> *gatingBars = gating ? &barsForChannelAndLap(gatingChannel, section.lap) : nullptr;
            SectionHistogram histogram;
            histogram.section = section.section;
            histogram.result = histogramOfBars(bars, xMin, xMax, spec, gatingBars, gating, boundary, bumpPositive);
            // The cursor is read from section 0 alone; overlays have no marker.
            if (section.section == 0)
                entry.cursorValue = valueAtX(bars, cursorX);
            entry.sections.append(histogram);
        }
        m_results.append(entry);
    }
    update();
}

void HistogramPlot::updateCursorValues()
{
    if (!m_logsData || m_results.isEmpty())
        return;
    const QMap<int, LapIdentifier> &sections = m_logsData->sectionLapIds();
    // Section 0's lap, or the reference lap where no section 0 is listed. Only the cursor values
    // are replaced; the histograms in m_results stay.
    const LapIdentifier lap = sections.value(0, m_logsData->referenceLapID());
    const double cursorX = m_logsData->cursorPosition();
    for (ChannelHistogram &entry : m_results)
        entry.cursorValue = valueAtX(barsForChannelAndLap(entry.channelId, lap), cursorX);
    update();
}

QList<HistogramPlot::SectionLap> HistogramPlot::displayedSections() const
{
    QList<SectionLap> list;
    if (!m_logsData)
        return list;
    const bool overlays = !m_settings || m_settings->showOverlays();
    const QMap<int, LapIdentifier> &sections = m_logsData->sectionLapIds();
    // Section 0 comes last, after the overlays; headlineSection falls back on this order. Without
    // settings the overlays are included.
    for (int section : {2, 1, 0}) {
        if ((section == 0 || overlays) && sections.contains(section))
            list.append({section, sections.value(section)});
    }
    // With no section to show, the reference lap, if there is one, takes the place of section 0.
    if (list.isEmpty() && lapGiven(m_logsData->referenceLapID()))
        list.append({0, m_logsData->referenceLapID()});
    return list;
}

QColor HistogramPlot::channelColour(int index, const PlotChannelSettings &settings) const
{
    if (settings.colorOverride) {
        // An override that does not parse as a colour is passed over, and the defaults below
        // apply.
        const QColor parsed(settings.plotColor);
        if (parsed.isValid())
            return parsed;
    }
    // The colours repeat: with 3 of them, index 4 takes entry 1.
    if (!m_defaultChannelColors.isEmpty())
        return m_defaultChannelColors.at(index % m_defaultChannelColors.size());
    if (m_foregroundColor.isValid())
        return m_foregroundColor;
    return Qt::white;
}

// Both the rebuild and the painting take their bins from here, so percentages are drawn at the
// edges they were counted for.
HistogramBinSettings HistogramPlot::binSpec() const
{
    HistogramBinSettings requested;
    if (m_settings)
        requested = {m_settings->binMax(), m_settings->binWidth()};
    const HistogramBins bins = histogramBinSettings(requested);
    return {bins.binMax, bins.width};
}

double HistogramPlot::percentScaleMax() const
{
    if (!m_settings)
        return 25;
    if (m_settings->yAutoScale()) {
        // With this off, only section 0 sets the scale, and the overlays are drawn to it.
        const bool overlaysCount = m_settings->overlaysAffectScale();
        double m = 0;
        for (const ChannelHistogram &entry : m_results)
            for (const SectionHistogram &section : entry.sections)
                if (section.section == 0 || overlaysCount)
                    for (double p : section.result.percentages)
                        m = std::max(m, p);
        // Leaves 8 percent of room above the highest bar: 20 gives 21.6. The lower limit of 1
        // keeps the scale above zero when there are no percentages.
        return std::max(m * 1.08, 1.0);
    }
    const double scale = m_settings->yScale();
    // A manual scale that is zero, negative or not finite falls back to 25, so the result is
    // positive on every path.
    return std::isfinite(scale) && scale > 0 ? scale : 25;
}
