// The Run and Help menus' windows on Qt Widgets: each renders its form in ide/
// and hands it the keys.
#pragma once

#include <QDialog>

#include "ide/dialogs.h"
#include "ide/platform.h"
#include "ide/simulation_form.h"

class QLabel;
class QScrollArea;
class QSpinBox;

class QComboBox;

namespace vorn_qt {

class InfoDialog : public QDialog {
 public:
  InfoDialog(ide::TInfoForm& form, QWidget* parent);
  // Shows what FormActivate filled in.
  void Refresh();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ide::TInfoForm& form_;
  QLabel* map_image_;
  QLabel* file_label_;
  QLabel* program_label_;
  QLabel* variable_label_;
  QLabel* stack_label_;
  QLabel* clock_label_;
  QLabel* freq_label_;
  QLabel* input_freq_label_;
};

class ComDialog : public QDialog {
 public:
  ComDialog(ide::TComForm& form, QWidget* parent);
  void Refresh();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void ShowDevice();
  void ChooseDevice(const QString& choice);

  ide::TComForm& form_;
  QSpinBox* port_up_down_;
  QLabel* com_label_;
  QLabel* device_label_;
  QComboBox* device_choice_;
};

class AboutDialog : public QDialog {
 public:
  AboutDialog(ide::TAboutForm& form, QWidget* parent);
  void Refresh();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ide::TAboutForm& form_;
  QLabel* top_path_label_;
  QLabel* current_path_label_;
  QLabel* library_path_label_;
};

// The simulator's run: its end, its length and the changed pins as waveforms.
class SimulationDialog : public QDialog {
 public:
  SimulationDialog(ide::TSimulationForm& form, QWidget* parent);
  void Refresh();

 private:
  ide::TSimulationForm& form_;
  QLabel* file_label_;
  QLabel* outcome_label_;
  QLabel* steps_label_;
  QLabel* waves_;
  QScrollArea* scroller_;
  double zoom_ = 1;  // the waves' width, in times the dialog's own
  void Zoom(double factor);
  void ShowWaves();
};

// The window of long work: its progress, a busy bar and Stop. Stop, Escape and the
// close box ask the work to stop; the window closes when the work has ended.
class WorkWindow : public QDialog {
 public:
  WorkWindow(const ide::LongWork& work, QWidget* parent);
  // Runs the work on a thread of its own while the window is shown.
  void Run();
  void reject() override;

 private:
  const ide::LongWork& work_;
  QLabel* progress_label_;
};

// Modeless; repainted at once whenever its form changes, as the command runs on.
class ProgressWindow : public QDialog {
 public:
  explicit ProgressWindow(QWidget* parent);
  void Show(const ide::TProgressForm& form);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* status_label_;
};

}  // namespace vorn_qt
