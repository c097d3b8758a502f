#include "localfilepaths.h"

#include <QList>
#include <QUrl>

QString localPathFromUrlString(const QString &text)
{
    if (!text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return text;
    return QUrl(text, QUrl::TolerantMode).toLocalFile();
}

QStringList localFilesFromVariant(const QVariant &value)
{
    QStringList paths;
    const auto keep = [&paths](const QString &path) {
        if (!path.isEmpty())
            paths.append(path);
    };

    // A single url converts to a string list neither here nor in QML, so it falls to the last case.
    if (value.canConvert<QStringList>() && value.metaType() != QMetaType::fromType<QUrl>()) {
        for (const QString &text : value.toStringList())
            keep(localPathFromUrlString(text));
    } else if (value.metaType() == QMetaType::fromType<QList<QUrl>>()) {
        for (const QUrl &url : value.value<QList<QUrl>>())
            keep(url.toLocalFile());
    } else if (value.canConvert<QVariantList>()) {
        for (const QVariant &element : value.toList()) {
            // Only a real url: a plain path converts to a url too, but one without a local path.
            if (element.metaType() == QMetaType::fromType<QUrl>())
                keep(element.toUrl().toLocalFile());
            else
                keep(localPathFromUrlString(element.toString()));
        }
    } else {
        keep(localPathFromUrlString(value.toString()));
    }
    return paths;
}
