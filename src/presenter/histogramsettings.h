/*
 * Holds the settings of a histogram plot as a QObject, so that QML can bind to each value and hear
 * when it changes. Each setting has the same parts: a member with its starting value, a getter, a
 * slot that sets it and a signal that carries the value, tied together by a Q_PROPERTY. The names
 * in that macro must match the members, since moc generates calls to them. The whole set can also
 * be turned into a JSON object and read back.
 */
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// The display settings of one histogram plot. Values are kept exactly as set; the plot item
// sanitises what it draws with.
class HistogramSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double binMax READ binMax WRITE set_binMax NOTIFY binMaxChanged)
    Q_PROPERTY(double binWidth READ binWidth WRITE set_binWidth NOTIFY binWidthChanged)
    Q_PROPERTY(int binLabelMode READ binLabelMode WRITE set_binLabelMode NOTIFY binLabelModeChanged)
    Q_PROPERTY(int labelEveryBins READ labelEveryBins WRITE set_labelEveryBins NOTIFY labelEveryBinsChanged)
    Q_PROPERTY(bool gatingEnabled READ gatingEnabled WRITE set_gatingEnabled NOTIFY gatingEnabledChanged)
    Q_PROPERTY(int gatingChannelId READ gatingChannelId WRITE set_gatingChannelId NOTIFY gatingChannelIdChanged)
    Q_PROPERTY(double hiLoBoundary READ hiLoBoundary WRITE set_hiLoBoundary NOTIFY hiLoBoundaryChanged)
    Q_PROPERTY(bool bumpPositive READ bumpPositive WRITE set_bumpPositive NOTIFY bumpPositiveChanged)
    Q_PROPERTY(bool yAutoScale READ yAutoScale WRITE set_yAutoScale NOTIFY yAutoScaleChanged)
    Q_PROPERTY(double yScale READ yScale WRITE set_yScale NOTIFY yScaleChanged)
    Q_PROPERTY(bool overlaysAffectScale READ overlaysAffectScale WRITE set_overlaysAffectScale NOTIFY
                   overlaysAffectScaleChanged)
    Q_PROPERTY(int drawStyle READ drawStyle WRITE set_drawStyle NOTIFY drawStyleChanged)
    Q_PROPERTY(int tileMode READ tileMode WRITE set_tileMode NOTIFY tileModeChanged)
    Q_PROPERTY(bool tileColumnsAuto READ tileColumnsAuto WRITE set_tileColumnsAuto NOTIFY tileColumnsAutoChanged)
    Q_PROPERTY(int tileColumns READ tileColumns WRITE set_tileColumns NOTIFY tileColumnsChanged)
    Q_PROPERTY(bool showOverlays READ showOverlays WRITE set_showOverlays NOTIFY showOverlaysChanged)
    Q_PROPERTY(bool showLegend READ showLegend WRITE set_showLegend NOTIFY showLegendChanged)
    Q_PROPERTY(bool showCaption READ showCaption WRITE set_showCaption NOTIFY showCaptionChanged)
    Q_PROPERTY(QString caption READ caption WRITE set_caption NOTIFY captionChanged)

public:
    // These values leave the class as plain ints through the drawStyle property, so renumbering
    // them changes what an int held elsewhere means.
    enum DrawStyle {
        Bar = 0,
        Line = 1
    };
    // Puts the enumerator names into the meta-object, where QML can use them once the type is
    // registered. The macro has to follow the enum's declaration.
    Q_ENUM(DrawStyle)
    enum TileMode {
        Overlapped = 0,
        Tiled = 1
    };
    Q_ENUM(TileMode)
    enum BinLabelMode {
        Auto = 0,
        Manual = 1
    };
    Q_ENUM(BinLabelMode)

    explicit HistogramSettings(QObject *parent = nullptr);

    double binMax() const { return m_binMax; }
    // The type gives no promise of a positive value, so a caller that divides by it must check
    // first.
    double binWidth() const { return m_binWidth; }
    // An int rather than the enum, so a number without an enumerator can come back. Code that
    // switches on this, drawStyle or tileMode needs a default branch.
    int binLabelMode() const { return m_binLabelMode; }
    int labelEveryBins() const { return m_labelEveryBins; }
    bool gatingEnabled() const { return m_gatingEnabled; }
    int gatingChannelId() const { return m_gatingChannelId; }
    double hiLoBoundary() const { return m_hiLoBoundary; }
    bool bumpPositive() const { return m_bumpPositive; }
    bool yAutoScale() const { return m_yAutoScale; }
    double yScale() const { return m_yScale; }
    bool overlaysAffectScale() const { return m_overlaysAffectScale; }
    int drawStyle() const { return m_drawStyle; }
    int tileMode() const { return m_tileMode; }
    bool tileColumnsAuto() const { return m_tileColumnsAuto; }
    int tileColumns() const { return m_tileColumns; }
    bool showOverlays() const { return m_showOverlays; }
    bool showLegend() const { return m_showLegend; }
    bool showCaption() const { return m_showCaption; }
    QString caption() const { return m_caption; }

    // The object is returned by value, so it is a snapshot that later changes to the settings do
    // not touch.
    QJsonObject toJson() const;
    // An empty object changes nothing; a member that is missing or of the wrong type keeps the
    // current value.
    void fromJson(const QJsonObject &object);

    // The class declares no shared constants for its defaults, so when a member initialiser below
    // changes, check this reset and the next one against it.
    Q_INVOKABLE void resetBinDefaults();
    Q_INVOKABLE void resetHiLoDefaults();

signals:
    void binMaxChanged(double binMax);
    void binWidthChanged(double binWidth);
    void binLabelModeChanged(int binLabelMode);
    void labelEveryBinsChanged(int labelEveryBins);
    void gatingEnabledChanged(bool gatingEnabled);
    void gatingChannelIdChanged(int gatingChannelId);
    void hiLoBoundaryChanged(double hiLoBoundary);
    void bumpPositiveChanged(bool bumpPositive);
    void yAutoScaleChanged(bool yAutoScale);
    void yScaleChanged(double yScale);
    void overlaysAffectScaleChanged(bool overlaysAffectScale);
    void drawStyleChanged(int drawStyle);
    void tileModeChanged(int tileMode);
    void tileColumnsAutoChanged(bool tileColumnsAuto);
    void tileColumnsChanged(int tileColumns);
    void showOverlaysChanged(bool showOverlays);
    void showLegendChanged(bool showLegend);
    void showCaptionChanged(bool showCaption);
    void captionChanged(const QString &caption);

public slots:
    // As public slots the setters can be called by name and from QML, where the bool can be read.
    // A plain property assignment in QML discards it.
    bool set_binMax(double binMax);
    bool set_binWidth(double binWidth);
    bool set_binLabelMode(int binLabelMode);
    bool set_labelEveryBins(int labelEveryBins);
    bool set_gatingEnabled(bool gatingEnabled);
    bool set_gatingChannelId(int gatingChannelId);
    bool set_hiLoBoundary(double hiLoBoundary);
    bool set_bumpPositive(bool bumpPositive);
    bool set_yAutoScale(bool yAutoScale);
    bool set_yScale(double yScale);
    bool set_overlaysAffectScale(bool overlaysAffectScale);
    bool set_drawStyle(int drawStyle);
    bool set_tileMode(int tileMode);
    bool set_tileColumnsAuto(bool tileColumnsAuto);
    bool set_tileColumns(int tileColumns);
    bool set_showOverlays(bool showOverlays);
    bool set_showLegend(bool showLegend);
    bool set_showCaption(bool showCaption);
    bool set_caption(const QString &caption);

private:
    // The default of 100.0 is a whole multiple of the default bin width: 20 widths of 5.0.
    double m_binMax = 100.0;
    double m_binWidth = 5.0;
    // Unscoped enumerators convert to int without a cast, so this starts as 1.
    int m_binLabelMode = Manual;
    int m_labelEveryBins = 5;
    bool m_gatingEnabled = false;
    // Gating has its own on/off flag, so no channel id has to be reserved to mean "off".
    int m_gatingChannelId = 0;
    double m_hiLoBoundary = 10.0;
    bool m_bumpPositive = true;
    bool m_yAutoScale = false;
    // Stored apart from the auto flag, so 25.0 is present even while m_yAutoScale is true.
    double m_yScale = 25.0;
    bool m_overlaysAffectScale = true;
    int m_drawStyle = Bar;
    int m_tileMode = Tiled;
    bool m_tileColumnsAuto = true;
    // Automatic columns are a separate flag too, not a special count such as 0.
    int m_tileColumns = 2;
    bool m_showOverlays = true;
    bool m_showLegend = true;
    bool m_showCaption = false;
    QString m_caption = QStringLiteral("Histogram");
};
