#include "guardian/gurdian_form.h"

#include "child/child_flash_thumbnail.h"
#include "child/main_form.h"
#include "content/content_lists.h"
#include "content/script_engine.h"
#include "guardian/guardian_movie_thumbnails.h"
#include "platform/nest_error.h"
#include "profiles/reg_settings.h"
#include "widgets/artwork.h"
#include "widgets/palette.h"
#include "workers/created_add_threads.h"

#include <QFrame>
#include <QShowEvent>
#include <QToolButton>

TfrmGuardianForm* frmGuardianForm = nullptr;

TfrmGuardianForm::TfrmGuardianForm(QWidget* owner) : TNestBaseForm(owner) {
    setObjectName(QStringLiteral("frmGuardianForm"));
    setWindowTitle(QStringLiteral("Bramblenest - Guardian"));
    resize(DesignWidth, DesignHeight);
    if (frmMain) {
        ScriptEngine = &frmMain->PE;
        ResultVar = frmMain->RESULTVAR.VarName;
        // The searches start here: the engine starts now, on this thread, rather than inside the first
        // search's thread. A failure is reported by each search.
        try {
            ScriptEngine->StartIfPending();
        } catch (const std::exception&) {
        }
    }

    pnlTitle = MakePanel(this, "pnlTitle", Palette::clrTitleBar);
    pnlPages = MakePanel(this, "pnlPages", Palette::clrButtonBar());
    QFont pageFont(QStringLiteral("Trebuchet MS"));
    pageFont.setBold(true);
    int left = 0;
    for (auto [field, name, caption] :
         {std::tuple{&sbVideo, "sbVideo", "Video"}, std::tuple{&sbWeb, "sbWeb", "Web"},
          std::tuple{&sbApps, "sbApps", "Apps"}, std::tuple{&sbProfile, "sbProfile", "Profile"}}) {
        auto* button = new QToolButton(pnlPages);
        button->setObjectName(QLatin1String(name));
        button->setText(QLatin1String(caption));
        button->setFont(pageFont);
        button->setGeometry(left, 0, 141, 33);
        left += 141;
        *field = button;
    }
    connect(sbVideo, &QToolButton::clicked, this, &TfrmGuardianForm::sbVideoClick);
    // The page bar is part of the layout but never shown: the body always holds the video browser.
    pnlPages->hide();

    pnlBody = MakePanel(this, "pnlBody", Palette::clrBody);
    pnlButtons = MakePanel(this, "pnlButtons", Palette::clrButtonBar());
    Image5 = Artwork::MakePictureButton(pnlButtons, "Image5", Artwork::Cross(41), QStringLiteral("Close."));
    connect(Image5, &QToolButton::clicked, this, &TfrmGuardianForm::Image5Click);
    Layout();
    ApplyColours();
}

TfrmGuardianForm::~TfrmGuardianForm() {
    if (FShown && !FClosed)
        Closing();
    CloseDockedPage();
}

void TfrmGuardianForm::ApplyColours() {
    SetBackground(pnlTitle, Palette::clrTitleBar);
    SetBackground(pnlBody, Palette::clrBody);
    SetBackground(pnlButtons, Palette::clrButtonBar());
}

void TfrmGuardianForm::Layout() {
    pnlTitle->setGeometry(0, 0, width(), TitleHeight);
    if (ChildTile)
        ChildTile->setGeometry(pnlTitle->rect());
    pnlPages->setGeometry(0, TitleHeight, width(), 33);
    pnlButtons->setGeometry(0, height() - ButtonBarHeight, width(), ButtonBarHeight);
    Image5->move((width() - 41) / 2, (ButtonBarHeight - 41) / 2);
    pnlBody->setGeometry(0, TitleHeight, width(), height() - TitleHeight - ButtonBarHeight);
    if (FBrowser)
        FBrowser->setGeometry(pnlBody->rect());
}

void TfrmGuardianForm::resizeEvent(QResizeEvent* event) {
    TNestBaseForm::resizeEvent(event);
    Layout();
}

void TfrmGuardianForm::showEvent(QShowEvent* event) {
    TNestBaseForm::showEvent(event);
    if (event->spontaneous() || FShown)
        return;
    FShown = true;
    FClosed = false;
    WithPrefix("Could not create thumbnail. ", [&] {
        auto* tile = new TChildFlashThumbnail(pnlTitle);
        try {
            tile->setObjectName(QStringLiteral("ChildTile"));
            tile->SetRecordReposition(false);
            tile->SetEnableAutoClick(true);
            tile->SetUser(User);
            tile->setGeometry(pnlTitle->rect());
            if (User)
                tile->Draw();
            tile->show();
        } catch (...) {
            delete tile;
            throw;
        }
        ChildTile = tile;
    });
    sbVideoClick();
}

void TfrmGuardianForm::sbVideoClick() {
    CloseDockedPage();
    auto* browser = new TfrmGuardianMovieThumbnails(pnlBody);
    browser->User = User;
    browser->ScriptEngine = ScriptEngine;
    browser->ResultVar = ResultVar;
    browser->setGeometry(pnlBody->rect());
    FBrowser = browser;
    frmGuardianMovieThumbnails = browser;
    browser->show();
}

void TfrmGuardianForm::CloseDockedPage() {
    try {
        if (!FBrowser)
            return;
        TfrmGuardianMovieThumbnails* browser = FBrowser;
        FBrowser = nullptr;
        browser->close();
        if (frmGuardianMovieThumbnails == browser)
            frmGuardianMovieThumbnails = nullptr;
        delete browser;
    } catch (const std::exception&) {
    }
}

void TfrmGuardianForm::Image5Click() {
    try {
        close();
    } catch (const std::exception&) {
    }
}

void TfrmGuardianForm::done(int result) {
    if (FShown && !FClosed)
        Closing();
    TNestBaseForm::done(result);
}

void TfrmGuardianForm::Closing() {
    FClosed = true;
    // The jobs copy the lists as they are now, so a later visit may clear the flagged list at once.
    try {
        if (User && AddThreads) {
            if (User->FlaggedTable && User->FlaggedTable->Count() > 0)
                AddThreads->Enqueue(User->FlaggedTable.get());
            if (User->AddedTable && User->AddedTable->Count() > 0)
                AddThreads->Enqueue(User->AddedTable.get());
        }
    } catch (const std::exception&) {
    }
    // The approved list is in the store from now on, not only after the program ends; the shutdown saves it
    // again with the ids the server gave.
    try {
        if (User && User->AddedTable)
            User->ReplaceApprovedList();
    } catch (const std::exception&) {
    }
    CloseDockedPage();
}
