/*
 * Plays a user at the dialog, one random action per ActOnce, drawn from a generator with a given
 * seed. Each action is named to the heartbeat before it starts, so that a hang can be reported by
 * name; then the dialog's messages are pumped and the shared tallies updated. Loading a file goes
 * through a second draw, which sets the answer for the open-file dialog before the button is
 * clicked.
 */
#include "UserSession.h"

#include "resource.h"

namespace stress {

namespace {

// What a user types into the length field: lengths, and what the field must refuse.
const char* const kLengths[] = {"2", "16", "64", "256", "1000", "4096", "1", "0", "999999", "abc", ""};

// Cuts at the last dot: "tone.wav" gives "tone". Without a dot rfind returns npos, and the whole
// path stays.
std::string WithoutExtension(const std::string& path) { return path.substr(0, path.rfind('.')); }

} // namespace

UserSession::UserSession(Stage& stage, Heartbeat& beat, uint32_t seed)
    : Shared(stage), Beat(beat), Dice(seed), Dialog(stage.Host.DialogWindow()), User(testsupport::DialogUser(Dialog)),
      Answers(std::make_unique<refhost::ModalAnswers>(Dialog))
{
    platform::ShowWindow(Dialog, true);
}

// The user-interface thread. The open-file dialog chooses a file of any kind, a name without
// its extension, a missing file, or is cancelled; a message box is confirmed.
bool UserSession::LoadFile()
{
    // The answers keep what every dialog showed: forget it now and then.
    if (++LoadsSinceReset == 200) {
        // The old answers must go before the new ones are made: a plain assignment would construct
        // the second object while the first still exists.
        Answers.reset();
        Answers = std::make_unique<refhost::ModalAnswers>(Dialog);
        LoadsSinceReset = 0;
    }
    const Samples& files = Shared.Files;
    // Three cases in eight choose a playable file; the values left to the default cancel the
    // dialog.
    switch (Pick(Dice, 8)) {
    case 0: case 1: case 2: Answers->Choose(PickOf(Dice, files.Playable())); break;
    case 3: Answers->Choose(PickOf(Dice, files.Hostile())); break;
    case 4: Answers->Choose(WithoutExtension(PickOf(Dice, files.Playable()))); break;
    case 5: Answers->Choose(files.Missing()); break;
    default: Answers->Cancel(); break;
    }
    return User.Click(IDC_LOAD_FILE);
}

void UserSession::ActOnce()
{
    bool taken = false;
    switch (Pick(Dice, 20)) {
    case 0: Beat.Begin("user: the file-type list"); taken = User.ChooseItem(IDC_TYPE_LIST, Pick(Dice, 6)); break;
    case 1: Beat.Begin("user: the channel list"); taken = User.ChooseItem(IDC_CHANNEL_LIST, Pick(Dice, 8)); break;
    case 2: Beat.Begin("user: the pin kind"); taken = User.ChooseItem(IDC_PIN_KIND, Pick(Dice, 3)); break;
    case 3: Beat.Begin("user: the data type"); taken = User.ChooseItem(IDC_DATA_TYPE, Pick(Dice, 5)); break;
    case 4: Beat.Begin("user: a length and Enter"); taken = User.TypeAndEnter(IDC_LENGTH, PickOf(Dice, kLengths)); break;
    case 5: Beat.Begin("user: a length and away"); taken = User.TypeAndLeave(IDC_LENGTH, PickOf(Dice, kLengths)); break;
    case 6: Beat.Begin("user: Enter in the length"); taken = User.PressEnterIn(IDC_LENGTH); break;
    case 7: Beat.Begin("user: Loop"); taken = User.Click(IDC_LOOP); break;
    case 8: Beat.Begin("user: pause"); taken = User.Click(IDC_PAUSE); break;
    case 9: Beat.Begin("user: Adjust Bits"); taken = User.Click(IDC_ADJUST_BITS); break;
    case 10: Beat.Begin("user: rewind"); taken = User.Click(IDC_REWIND); break;
    case 11: Beat.Begin("user: to the end"); taken = User.Click(IDC_TO_END); break;
    // Taking 5 away also gives positions below zero: a draw of 2 presses at -3.
    case 12: case 13: Beat.Begin("user: the position bar"); taken = User.PressMouse(IDC_POSITION_BAR, Pick(Dice, 320) - 5); break;
    case 14: case 15: Beat.Begin("user: Load File"); taken = LoadFile(); break;
    case 16:
        Beat.Begin("user: the close box, and the host shows the dialog again");
        User.CloseBox();
        // Shown again at once, so that the next action finds a visible dialog. The close box,
        // Enter and Escape yield no result that is looked at here, and count as taken.
        platform::ShowWindow(Dialog, true);
        taken = true;
        break;
    case 17: Beat.Begin("user: Enter on the dialog"); User.Enter(); taken = true; break;
    case 18: Beat.Begin("user: Escape on the dialog"); User.Escape(); taken = true; break;
    default: Beat.Begin("user: into the length and away"); taken = User.FocusAndLeave(IDC_LENGTH); break;
    }
    // The messages get a name of their own, so a hang while handling them is told apart from a
    // hang in the action itself.
    Beat.Begin("the dialog's messages");
    refhost::DialogDriver::Pump();
    Beat.End();
    // Counted only after the action and its messages are through, so an action that hangs is in
    // neither tally.
    ++Shared.Tallies.UserActionsTried;
    if (taken)
        ++Shared.Tallies.UserActionsTaken;
}

} // namespace stress
