#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// One folder of display assets: images, media, fonts and lap-timing tracks, each kind in a
// subfolder of its own. Files are addressed by their path relative to the folder
// ("images/logo.png"); a path that would leave the folder is refused.
class FileCollection : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList images READ images NOTIFY imagesChanged)
    Q_PROPERTY(QStringList media READ media NOTIFY mediaChanged)
    Q_PROPERTY(QStringList fonts READ fonts NOTIFY fontsChanged)
    Q_PROPERTY(QStringList laptiming READ laptiming NOTIFY laptimingChanged)

public:
    // Creates the folder and its four subfolders where they are missing, then lists them.
    explicit FileCollection(const QString &rootPath);

    QStringList images() const { return m_images; }
    QStringList media() const { return m_media; }
    QStringList fonts() const { return m_fonts; }
    QStringList laptiming() const { return m_laptiming; }

    QString rootPath() const { return m_rootPath; }
    QString fontsPath() const { return m_fontsPath; }
    QString imagesPath() const { return m_imagesPath; }
    QString mediaPath() const { return m_mediaPath; }
    QString lapTimingPath() const { return m_lapTimingPath; }

    // Lists each kind's folder again; a kind whose folder is missing keeps its list.
    void refresh();
    // Relative paths of every listed file, kind by kind.
    QStringList files() const;
    // Lower-case hexadecimal SHA-1 of each listed file, by relative path.
    QHash<QString, QString> hashes() const;

    // The whole file; empty when it cannot be read, with ok (when given) telling an empty file
    // from a failure.
    QByteArray readFile(const QString &relativePath, bool *ok = nullptr) const;
    // Replaces the file whole; folders in the path are not created.
    bool saveFile(const QString &relativePath, const QByteArray &content);
    void removeFile(const QString &relativePath);
    // Deletes every listed file; files the kinds' name filters do not match stay.
    void clearFiles();

    // The absolute path of a relative path inside this folder, or an empty string (with a
    // warning) when the path is absolute, climbs out through "..", or reaches out through a link.
    QString absolutePathOf(const QString &relativePath) const;
    // The same check for any folder.
    static QString pathInside(const QString &folderPath, const QString &relativePath);
    // Writes a file aside and renames it over the old one, so a failed write never leaves half a
    // file; a failure is logged with shownName.
    static bool writeWholeFile(const QString &path, const QByteArray &content, const QString &shownName);

signals:
    void imagesChanged(const QStringList &images);
    void mediaChanged(const QStringList &media);
    void fontsChanged(const QStringList &fonts);
    void laptimingChanged(const QStringList &laptiming);

private:
    struct Kind;
    static const Kind kinds[4];

    void setList(const Kind &kind, const QStringList &names);
    QStringList &listOf(const Kind &kind);
    const QStringList &listOf(const Kind &kind) const;
    static bool liesInside(const QString &folderPath, const QString &absolutePath);

    QStringList m_images;
    QStringList m_media;
    QStringList m_fonts;
    QStringList m_laptiming;
    QString m_rootPath;
    QString m_fontsPath;
    QString m_imagesPath;
    QString m_mediaPath;
    QString m_lapTimingPath;
};
