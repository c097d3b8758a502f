#pragma once

#include "analysistypes.h"
#include "kavoriid.h"
#include "lapmatrixmodel.h"
#include "logbar.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

class LogsDataPresenter;
class PlotPresenter;

// Drives one lap-matrix pane: the laps of the files shown in the analysis sections as rows, the
// pane's channels as columns. It asks the open logs model for every lap's and channel's bars and,
// when the answer to its latest request comes back, fills its table with each cell's statistics,
// the best lap and the deltas.
class LapMatrixPresenter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int displayMode READ displayMode WRITE set_displayMode NOTIFY displayModeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(LapMatrixModel *tableModel READ tableModel CONSTANT)

public:
    explicit LapMatrixPresenter(PlotPresenter *plotPresenter, QObject *parent = nullptr);
    ~LapMatrixPresenter() override;

    int displayMode() const { return m_displayMode; }
    bool isLoading() const { return m_isLoading; }
    LapMatrixModel *tableModel() const { return m_model; }
    LogsDataPresenter *dataSource() const;
    int generation() const { return m_generation; }

    Q_INVOKABLE void setDataSource(LogsDataPresenter *ldp);
    Q_INVOKABLE void sortByColumn(int column, bool ascending);
    Q_INVOKABLE void clearSort();

    // The statistics of one lap and channel over the bars' points.
    static LapChannelStats computeLapChannelStats(const Bars &bars);

signals:
    void displayModeChanged(int displayMode);
    void isLoadingChanged(bool isLoading);

public slots:
    bool set_displayMode(int displayMode);

private slots:
    void refresh();
    void onLapMatrixBarsReady(const QList<KavoriId> &channels, const QList<LapIdentifier> &lapIds,
                              const QList<QList<Bars>> &bars, int generation, quintptr requesterId);

private:
    QList<LapIdentifier> collectLapIds(QMap<QString, QString> &labels) const;
    QList<LapMatrixRow> buildRows(const QList<LapIdentifier> &lapIds, const QMap<QString, QString> &labels,
                                  qsizetype channelCount) const;
    QList<LapMatrixColumnSettings> buildColumnSettings() const;
    static void markBestLap(QList<LapMatrixRow> &rows);
    bool set_isLoading(bool isLoading);

    int m_displayMode = 0;
    bool m_isLoading = false;
    QPointer<PlotPresenter> m_plotPresenter;
    QPointer<LogsDataPresenter> m_dataSource;
    LapMatrixModel *m_model = nullptr;
    int m_generation = 0;
    QList<LapMatrixRow> m_pendingRows;
    QStringList m_pendingChannelNames;
    QList<LapMatrixColumnSettings> m_pendingColumnSettings;
    QMetaObject::Connection m_channelSettingsConnection;
};
