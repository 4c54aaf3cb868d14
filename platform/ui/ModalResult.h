#pragma once

// What a modal window or box answers (TForm::ShowModal, MessageDlg).
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };
