#pragma once

#include "update/auto_update.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The download's modal progress window: file name, progress bar, transfer rate, size and Cancel. It looks at
// the client every PollMs and closes itself when the transfer has ended. Cancel, Escape and the window's
// close button cancel the transfer; the window stays until the client has stopped.
class TfrmDownloadProgress : public QDialog {
    Q_OBJECT
public:
    TfrmDownloadProgress(THttpClient& client, const QString& caption, const QString& fileName,
                         QWidget* parent = nullptr);

    QLabel* lblFile;
    QProgressBar* pbDownload;
    QLabel* lblRate;
    QLabel* lblSize;
    QPushButton* btnCancel;
    QTimer* timPoll;

    // "512 bytes", "12.3 KB", "4.5 MB".
    static QString SizeText(qint64 bytes);

    void reject() override;

private:
    void Poll();

    THttpClient& FClient;
    QElapsedTimer FClock;
};

// The updater's windows: the progress window above and the plain message box.
class TUpdateWidgets : public TUpdateUi {
public:
    void ShowDownload(THttpClient& client, const QString& caption, const QString& fileName) override;
    void ShowMessage(const QString& text) override;
};
