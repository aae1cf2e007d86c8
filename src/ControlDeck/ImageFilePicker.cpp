/*
 * Opens a file dialog for one image and passes the chosen path to a callback after pickImage() has
 * returned.
 */
#include "ControlDeck/ImageFilePicker.h"

#include <QFileDialog>
#include <QImageReader>

namespace qm {

void QtImageFilePicker::pickImage(QWidget* parent, std::function<void(const std::filesystem::path&)> onPicked) {
    auto* dialog = new QFileDialog(parent, QStringLiteral("Choose Image"));
    // open() returns at once, so the dialog must outlive this function and delete itself when
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::ShowDirsOnly, false);
    dialog->setOption(QFileDialog::ReadOnly, true);  // no folder creation
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Choose Image"));
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << "*." + QString::fromLatin1(format);
    // Added whether or not Qt's image plugins list these formats.
    patterns << QStringLiteral("*.heic") << QStringLiteral("*.heif");
    dialog->setNameFilter(QStringLiteral("Images (%1)").arg(patterns.join(' ')));
    // Using the dialog as context ends the connection, and frees the stored callback, along with
    // it.
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog, [onPicked = std::move(onPicked)](const QString& file) {
        if (!file.isEmpty() && onPicked) onPicked(std::filesystem::path(file.toStdString()));
    });
    dialog->open();
}

}  // namespace qm
