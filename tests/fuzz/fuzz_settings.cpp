// The settings file: any bytes as the program's settings store, read by the settings presenter as
// a start does. A damaged file is told at start-up; a setting the file does not hold keeps its
// default. What the presenter read saves, and the saved file reads as the same settings and
// saves as the same bytes.
#include "fuzzsupport.h"

#include "settingspresenter.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<SettingsPresenter> defaults;
int inputs = 0;

QVariantList values(const QObject &object)
{
    QVariantList list;
    const QMetaObject *meta = object.metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i)
        list << meta->property(i).read(&object);
    return list;
}

bool same(const QVariant &a, const QVariant &b)
{
    if (a.metaType() == QMetaType::fromType<double>() && b.metaType() == a.metaType())
        return a.toDouble() == b.toDouble() || (std::isnan(a.toDouble()) && std::isnan(b.toDouble()));
    return a == b;
}

bool same(const QVariantList &a, const QVariantList &b)
{
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const QVariant &x, const QVariant &y) { return same(x, y); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initialise();
    QCoreApplication::setOrganizationName(QStringLiteral("Kavori"));
    QCoreApplication::setApplicationName(QStringLiteral("PellarisFuzzDefaults"));
    defaults = std::make_unique<SettingsPresenter>();
    QCoreApplication::setApplicationName(QStringLiteral("PellarisFuzz"));
    std::atexit([] { defaults.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString file = QSettings().fileName();
    QDir().mkpath(QFileInfo(file).path());
    FuzzSupport::writeFile(file, FuzzSupport::bytes(data, size));
    // The settings classes keep what they read of a file until its size or time changes: a file
    // rewritten within the same tick would read as the one before.
    QFile(file).setFileTime(QDateTime::fromSecsSinceEpoch(++inputs), QFileDevice::FileModificationTime);

    QVariantList read;
    QByteArray saved;
    {
        SettingsPresenter presenter;
        const QSettings store;
        if (store.status() == QSettings::FormatError)
            FuzzSupport::require(!presenter.storeProblem().isEmpty(), "a damaged settings file is told");
        read = values(presenter);
        const QVariantList fallback = values(*defaults);
        const QMetaObject *meta = presenter.metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            if (!store.contains(QStringLiteral("settings/") + QLatin1String(meta->property(i).name())))
                FuzzSupport::require(same(read.at(i), fallback.at(i)), "a setting the file lacks keeps its default");
        }
        presenter.saveAll();
        saved = FuzzSupport::readFile(file);
    }
    {
        SettingsPresenter again;
        const QVariantList reread = values(again);
        for (qsizetype i = 0; i < read.size(); ++i) {
            if (!same(reread.at(i), read.at(i)))
                std::fprintf(stderr, "%s: %s, then %s\n", again.metaObject()->property(int(i)).name(),
                             qPrintable(read.at(i).toString()), qPrintable(reread.at(i).toString()));
        }
        FuzzSupport::require(same(reread, read), "saved settings read as the same settings");
        again.saveAll();
        FuzzSupport::require(FuzzSupport::readFile(file) == saved, "saved settings read and save as the same bytes");
    }
    return 0;
}
