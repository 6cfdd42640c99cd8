/*
 * Shows an audio and MIDI settings dialog built on a two-column GTK grid, with the label in the
 * left column and the control in the right. Each combo box stores a handler that forwards the
 * picked index to the SettingsForm in form_ or to trial_, then redraws the lists that depend on
 * it. While code fills the lists, filling_ is set so that the "changed" signals this causes reach
 * no handler. open() loads the current choice and fills every list. accept() passes the MIDI check
 * marks to trial_ and saves through save_. cancel() hands back to trial_. In every case the dialog
 * is only hidden; the destructor destroys it.
 */
#include "SettingsDialog.h"

#include <fmt/format.h>

#include <utility>

namespace strobe95::standalone::linux_standalone {
namespace {

constexpr int kMargin = 20;
constexpr int kRowGap = 8;
constexpr int kControlWidth = 320;
constexpr int kMidiListHeight = 84;

using Picked = void (*)(SettingsDialog&, int row);

// Clears and refills the combo box, then selects list.selected. These steps emit "changed", so
// callers set filling_ around them. An empty list leaves the box greyed out.
void show(GtkWidget* combo, const FormList& list) {
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(combo));
  for (const std::string& label : list.labels) gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), label.c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), list.selected);
  gtk_widget_set_sensitive(combo, !list.labels.empty());
}

// Builds a dimmed, wrapping label. Because of no_show_all, the grid's show_all never reveals it;
// only setShown decides whether it is visible.
GtkWidget* secondaryLabel() {
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), 44);
  gtk_style_context_add_class(gtk_widget_get_style_context(label), "dim-label");
  gtk_widget_set_no_show_all(label, TRUE);
  return label;
}

void setShown(GtkWidget* widget, bool shown) { gtk_widget_set_visible(widget, shown); }

}  // namespace

// The "response" handler runs accept() for OK and cancel() for any other response, so Cancel and
// Escape both revert the trial.
SettingsDialog::SettingsDialog(GtkWindow* owner, StandaloneHost& host, std::function<bool()> save)
    : host_(host), save_(std::move(save)), form_(host), trial_(host, form_) {
  dialog_ = gtk_dialog_new_with_buttons(kSettingsDialogTitle, owner, GTK_DIALOG_DESTROY_WITH_PARENT, "_Cancel",
                                        GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog_), GTK_RESPONSE_OK);
  gtk_window_set_resizable(GTK_WINDOW(dialog_), FALSE);
  gtk_window_set_position(GTK_WINDOW(dialog_), GTK_WIN_POS_CENTER_ON_PARENT);
  g_signal_connect(dialog_, "response", G_CALLBACK(+[](GtkDialog*, gint response, gpointer data) {
                     auto& self = *static_cast<SettingsDialog*>(data);
                     if (response == GTK_RESPONSE_OK) self.accept();
                     else self.cancel();
                   }), this);
  g_signal_connect(dialog_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                     static_cast<SettingsDialog*>(data)->cancel();
                     return TRUE;  // the dialog lives as long as the main window
                   }), this);

  grid_ = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid_), kRowGap);
  gtk_grid_set_column_spacing(GTK_GRID(grid_), kRowGap);
  gtk_container_set_border_width(GTK_CONTAINER(grid_), kMargin);
  gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog_))), grid_, TRUE, TRUE, 0);

  // With no plugin, no descriptor or no name, the heading uses an empty name. The markup is
  // escaped, so characters such as '<' in the name stay literal text.
  const clap_plugin_t* plugin = host_.plugin() ? host_.plugin()->plugin() : nullptr;
  const std::string name = plugin && plugin->desc && plugin->desc->name ? plugin->desc->name : "";
  GtkWidget* heading = gtk_label_new(nullptr);
  char* markup = g_markup_printf_escaped("<b>Audio/MIDI Setup for %s</b>", name.c_str());
  gtk_label_set_markup(GTK_LABEL(heading), markup);
  g_free(markup);
  gtk_label_set_xalign(GTK_LABEL(heading), 0);
  // rows_ counts the grid rows attached so far; the heading and the separator each span both
  // columns.
  gtk_grid_attach(GTK_GRID(grid_), heading, 0, rows_++, 2, 1);
  gtk_grid_attach(GTK_GRID(grid_), gtk_separator_new(GTK_ORIENTATION_HORIZONTAL), 0, rows_++, 2, 1);

  // Picking an API changes which devices exist, so every audio list and both MIDI lists are
  // rebuilt, not only the dependent ones.
  apiList_ = addCombo("Audio _API:", [](SettingsDialog& d, int at) {
    d.trial_.selectApi(at);
    d.showAudioLists();
    d.showMidi();
  });
  // A new output device can change the channel, rate and buffer choices, so those lists are
  // refilled before the choice is tried.
  outputList_ = addCombo("O_utput:", [](SettingsDialog& d, int at) {
    d.form_.pickOutput(at);
    d.showDependentLists();
    d.tryChoice();
  });
  outputChannelList_ = addCombo("Output Channels:", [](SettingsDialog& d, int at) {
    SettingsForm::pick(d.form_.outputChannels, at);
    d.tryChoice();
  });
  inputList_ = addCombo("_Input:", [](SettingsDialog& d, int at) {
    d.form_.pickInput(at);
    d.showDependentLists();
    d.tryChoice();
  });
  // The label's wording is fixed here from form_.monoInput(); it is not revised later.
  inputChannelList_ = addCombo(form_.monoInput() ? "Input Channel:" : "Input Channels:", [](SettingsDialog& d, int at) {
    SettingsForm::pick(d.form_.inputChannels, at);
    d.tryChoice();
  });
  note_ = addRow(nullptr, secondaryLabel());
  rateList_ = addCombo("_Sample Rate:", [](SettingsDialog& d, int at) {
    d.form_.pickRate(at);
    d.showDependentLists();
    d.tryChoice();
  });
  bufferList_ = addCombo("_Buffer Size:", [](SettingsDialog& d, int at) {
    SettingsForm::pick(d.form_.buffers, at);
    d.tryChoice();
  });
  GtkWidget* reset = addRow(nullptr, gtk_button_new_with_mnemonic("Reset to System _Default"));
  g_signal_connect(reset, "clicked", G_CALLBACK(+[](GtkButton*, gpointer data) {
                     auto& self = *static_cast<SettingsDialog*>(data);
                     self.trial_.resetToSystemDefault();
                     self.showAudioLists();
                   }), this);
  noCommonRate_ = addRow(nullptr, secondaryLabel());
  gtk_label_set_text(GTK_LABEL(noCommonRate_), "These devices have no sample rate in common.");
  latency_ = addRow(nullptr, secondaryLabel());
  midiInputLabel_ = addMidiList("MIDI Inputs:", &midiInputs_);
  midiOutputLabel_ = addMidiList("MIDI Outputs:", &midiOutputs_);
  appearanceList_ = addCombo("Appea_rance:", [](SettingsDialog& d, int at) {
    // An index of -1 arrives when no item is active, and it is ignored.
    if (at >= 0) d.host_.setScreenAppearance(at, true);
  });
  filling_ = true;
  // Indexes 0, 1 and 2 stand for Auto, Light and Dark, and screenAppearance() is read as an index
  // into this list.
  show(appearanceList_, {{"Auto", "Light", "Dark"}, host_.screenAppearance()});
  filling_ = false;

  const PortLayout& ports = host_.portLayout();
  const bool notesIn = ports.acceptsMidi || ports.acceptsClapNotes;
  // GTK wraps a list box added to a scrolled window in a viewport, so the parent's parent is the
  // scroller. The whole row stays hidden when the plugin takes neither MIDI nor CLAP notes.
  for (GtkWidget* w : {midiInputLabel_, gtk_widget_get_parent(gtk_widget_get_parent(midiInputs_))}) {
    gtk_widget_set_no_show_all(w, !notesIn);
  }
  for (GtkWidget* w : {midiOutputLabel_, gtk_widget_get_parent(gtk_widget_get_parent(midiOutputs_))}) {
    gtk_widget_set_no_show_all(w, !ports.hasMidiOutput);
  }
  gtk_widget_show_all(grid_);
}

// The signal handlers keep this object's pointer, so the dialog must not outlive it.
SettingsDialog::~SettingsDialog() { gtk_widget_destroy(dialog_); }

// With a null label, column 0 of the row stays empty. A mnemonic in the label moves focus to the
// control.
GtkWidget* SettingsDialog::addRow(const char* label, GtkWidget* control) {
  if (label) {
    GtkWidget* text = gtk_label_new_with_mnemonic(label);
    gtk_label_set_mnemonic_widget(GTK_LABEL(text), control);
    gtk_label_set_xalign(GTK_LABEL(text), 1);
    gtk_grid_attach(GTK_GRID(grid_), text, 0, rows_, 1, 1);
  }
  gtk_widget_set_size_request(control, kControlWidth, -1);
  gtk_widget_set_hexpand(control, TRUE);
  gtk_grid_attach(GTK_GRID(grid_), control, 1, rows_++, 1, 1);
  return control;
}

// All combo boxes share one handler. It looks up the Picked function stored on the box and passes
// it the active index, which is -1 when nothing is selected.
GtkWidget* SettingsDialog::addCombo(const char* label, Picked picked) {
  GtkWidget* combo = addRow(label, gtk_combo_box_text_new());
  g_object_set_data(G_OBJECT(combo), "picked", reinterpret_cast<gpointer>(picked));
  g_signal_connect(combo, "changed", G_CALLBACK(+[](GtkComboBox* box, gpointer data) {
                     auto& self = *static_cast<SettingsDialog*>(data);
                     if (self.filling_) return;
                     reinterpret_cast<Picked>(g_object_get_data(G_OBJECT(box), "picked"))(self, gtk_combo_box_get_active(box));
                   }), this);
  return combo;
}

// Returns the row's label so that showMidi can change its text. The list box itself is handed back
// through box.
GtkWidget* SettingsDialog::addMidiList(const char* label, GtkWidget** box) {
  *box = gtk_list_box_new();
  gtk_list_box_set_selection_mode(GTK_LIST_BOX(*box), GTK_SELECTION_NONE);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_IN);
  gtk_widget_set_size_request(scroller, kControlWidth, kMidiListHeight);
  gtk_container_add(GTK_CONTAINER(scroller), *box);
  GtkWidget* text = gtk_label_new(label);
  gtk_label_set_xalign(GTK_LABEL(text), 1);
  gtk_label_set_yalign(GTK_LABEL(text), 0);
  gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_RIGHT);
  gtk_grid_attach(GTK_GRID(grid_), text, 0, rows_, 1, 1);
  gtk_grid_attach(GTK_GRID(grid_), scroller, 1, rows_++, 1, 1);
  return text;
}

// Also re-selects the appearance, because a resync from the running choice may come after the
// appearance was changed elsewhere.
void SettingsDialog::showAudioLists() {
  filling_ = true;
  show(apiList_, form_.apis);
  show(outputList_, form_.outputs);
  show(inputList_, form_.inputs);
  gtk_combo_box_set_active(GTK_COMBO_BOX(appearanceList_), host_.screenAppearance());
  filling_ = false;
  showDependentLists();
}

void SettingsDialog::showDependentLists() {
  filling_ = true;
  show(outputChannelList_, form_.outputChannels);
  show(inputChannelList_, form_.inputChannels);
  show(rateList_, form_.rates);
  show(bufferList_, form_.buffers);
  filling_ = false;
  setShown(noCommonRate_, form_.noCommonRate());
  updateNotes();
}

// Rebuilds one check button per port in form order. When a list is empty, a second line under the
// title says so.
void SettingsDialog::showMidi() {
  auto fill = [](GtkWidget* box, GtkWidget* label, const std::vector<MidiPortRow>& rows, const char* title,
                 const char* none) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(box));
    for (GList* child = children; child; child = child->next) gtk_widget_destroy(GTK_WIDGET(child->data));
    g_list_free(children);
    for (const MidiPortRow& row : rows) {
      GtkWidget* check = gtk_check_button_new_with_label(row.label.c_str());
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(check), row.checked);
      gtk_list_box_insert(GTK_LIST_BOX(box), check, -1);
    }
    gtk_widget_show_all(box);
    gtk_label_set_text(GTK_LABEL(label), rows.empty() ? fmt::format("{}\n{}", title, none).c_str() : title);
  };
  fill(midiInputs_, midiInputLabel_, form_.midiInputs, "MIDI Inputs:", " No MIDI inputs found");
  fill(midiOutputs_, midiOutputLabel_, form_.midiOutputs, "MIDI Outputs:", " No MIDI outputs found");
}

void SettingsDialog::updateNotes() {
  const std::string note = form_.note();
  gtk_label_set_text(GTK_LABEL(note_), note.c_str());
  setShown(note_, !note.empty());
  const std::string latency = trial_.latencyLine();
  gtk_label_set_text(GTK_LABEL(latency_), latency.c_str());
  setShown(latency_, !latency.empty());
}

// A successful try changes only the notes and the latency line; the lists stay as the user set
// them.
void SettingsDialog::tryChoice() {
  if (trial_.tryChoice()) {
    updateNotes();
    return;
  }
  // The running choice came back: the form was filled from it again.
  showAudioLists();
  showMidi();
}

// Each list box child is a row that wraps one check button. The marks come back in row order,
// which is the order showMidi built them in.
std::vector<bool> SettingsDialog::checkMarks(GtkWidget* box) const {
  std::vector<bool> marks;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child; child = child->next) {
    GtkWidget* check = gtk_bin_get_child(GTK_BIN(child->data));
    marks.push_back(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(check)));
  }
  g_list_free(children);
  return marks;
}

// A dialog that is already open is only raised, so edits still in progress are not reloaded.
void SettingsDialog::open() {
  if (isVisible()) {
    gtk_window_present(GTK_WINDOW(dialog_));
    return;
  }
  trial_.open();
  showAudioLists();
  showMidi();
  gtk_window_present(GTK_WINDOW(dialog_));
}

// A failed save is only reported; the trial has already been accepted and the dialog still closes.
void SettingsDialog::accept() {
  trial_.accept(checkMarks(midiInputs_), checkMarks(midiOutputs_));
  if (!save_()) g_printerr("Unable to save the audio settings; the next launch will not have them\n");
  gtk_widget_hide(dialog_);
}

// The visibility guard means a response arriving after the dialog is hidden does not call
// trial_.cancel() a second time.
void SettingsDialog::cancel() {
  if (!isVisible()) return;
  trial_.cancel();
  gtk_widget_hide(dialog_);
}

// Ignored while the dialog is hidden, since open() refills everything anyway.
void SettingsDialog::refreshDevices() {
  if (!isVisible()) return;
  form_.fill();
  showAudioLists();
  showMidi();
}

// Only the buffer list is rebuilt, around the running buffer size, so the other choices the user
// is editing stay as they are.
void SettingsDialog::refreshStatus() {
  if (!isVisible()) return;
  form_.fillBuffers(host_.audioChoice().bufferSize);
  filling_ = true;
  show(bufferList_, form_.buffers);
  filling_ = false;
  updateNotes();
}

}  // namespace strobe95::standalone::linux_standalone
