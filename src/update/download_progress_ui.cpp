#include "update/download_progress_ui.h"

#include "update/http_client.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TfrmDownloadProgress::TfrmDownloadProgress(THttpClient& client, const QString& caption,
                                           const QString& fileName, QWidget* parent)
    : QDialog(parent), FClient(client) {
    setObjectName(QStringLiteral("frmDownloadProgress"));
    setWindowTitle(caption);
    setModal(true);

    lblFile = new QLabel(fileName, this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    pbDownload = new QProgressBar(this);
    pbDownload->setObjectName(QStringLiteral("pbDownload"));
    pbDownload->setRange(0, 0);
    pbDownload->setTextVisible(true);
    lblRate = new QLabel(this);
    lblRate->setObjectName(QStringLiteral("lblRate"));
    lblSize = new QLabel(this);
    lblSize->setObjectName(QStringLiteral("lblSize"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TfrmDownloadProgress::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblFile);
    layout->addWidget(pbDownload);
    layout->addWidget(lblRate);
    layout->addWidget(lblSize);
    layout->addLayout(buttons);
    setMinimumWidth(400);

    FClock.start();
    timPoll = new QTimer(this);
    timPoll->setObjectName(QStringLiteral("timPoll"));
    timPoll->setInterval(THttpClient::PollMs);
    connect(timPoll, &QTimer::timeout, this, &TfrmDownloadProgress::Poll);
    timPoll->start();
    Poll();
}

QString TfrmDownloadProgress::SizeText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 bytes").arg(bytes);
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(bytes / 1024.0, 0, 'f', 1);
    return QStringLiteral("%1 MB").arg(bytes / (1024.0 * 1024.0), 0, 'f', 1);
}

void TfrmDownloadProgress::reject() {
    if (!FClient.Busy()) {
        QDialog::reject();
        return;
    }
    // The transfer stops at its next look at the flag; Poll closes the window then.
    FClient.Cancel();
    btnCancel->setEnabled(false);
    lblRate->setText(QStringLiteral("Cancelling..."));
}

void TfrmDownloadProgress::Poll() {
    if (!FClient.Busy()) {
        timPoll->stop();
        const int result = FClient.State() == THttpClient::TState::Done ? Accepted : Rejected;
        if (isVisible())
            done(result);
        else // ended before the window was shown: close it as soon as it runs
            QTimer::singleShot(0, this, [this, result] { done(result); });
        return;
    }
    const qint64 received = FClient.Received();
    const qint64 total = FClient.Total();
    if (total > 0) {
        pbDownload->setRange(0, 1000);
        pbDownload->setValue(static_cast<int>(std::min<qint64>(received, total) * 1000 / total));
    }
    const double seconds = std::max<qint64>(FClock.elapsed(), 1) / 1000.0;
    if (btnCancel->isEnabled())
        lblRate->setText(QStringLiteral("Transfer rate: ") +
                         SizeText(static_cast<qint64>(received / seconds)) + QStringLiteral("/s"));
    lblSize->setText(total > 0 ? QStringLiteral("Size: ") + SizeText(received) + QStringLiteral(" of ") +
                                     SizeText(total)
                               : QStringLiteral("Size: ") + SizeText(received));
}

void TUpdateWidgets::ShowDownload(THttpClient& client, const QString& caption, const QString& fileName) {
    TfrmDownloadProgress window(client, caption, fileName);
    window.exec();
}

void TUpdateWidgets::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.setObjectName(QStringLiteral("msgUpdate"));
    box.exec();
}
