/*
 * Wraps the host's state save, load and reset so each returns an error message on failure and
 * nothing on success, and flips session restore between two persistence modes. Load and reset
 * quietly do nothing when the file they need is absent.
 */
#include "StateCommands.h"

#include <fmt/format.h>

#include <system_error>

#include "DebugOutput.h"

namespace strobe95::standalone {

namespace fs = std::filesystem;

std::optional<std::string> saveStateFile(StandaloneHost& host, const fs::path& file) {
  try {
    host.saveState(file.parent_path(), file.filename());
  } catch (const std::exception& error) {
    return fmt::format("Unable to save state: {}", error.what());
  }
  return std::nullopt;
}

std::optional<std::string> loadStateFile(StandaloneHost& host, const fs::path& file) {
  std::error_code ignored;
  // A missing file is not an error: no message is returned and the host's state is left as it was.
  // A filesystem error while checking also counts as missing.
  if (!fs::exists(file, ignored)) return std::nullopt;
  try {
    host.loadState(file.parent_path(), file.filename());
  } catch (const std::exception& error) {
    return fmt::format("Unable to load state: {}", error.what());
  }
  return std::nullopt;
}

std::optional<std::string> resetState(StandaloneHost& host) {
  const auto& directory = host.settingsDirectory();
  std::error_code ignored;
  // With no settings directory, or no defaults file in it, reset does nothing and reports no
  // error.
  if (!directory || !fs::exists(*directory / kDefaultsStateFile, ignored)) return std::nullopt;
  try {
    host.loadState(*directory, kDefaultsStateFile);
  } catch (const std::exception& error) {
    return fmt::format("Unable to reset state: {}", error.what());
  }
  return std::nullopt;
}

bool toggleSessionRestore(StandaloneHost& host) {
  // Any value other than session persistence switches to session; session switches to none.
  const int32_t next = host.pluginStatePersistence() == kPersistSession ? kPersistNone : kPersistSession;
  try {
    host.setPluginStatePersistence(next);
  } catch (const std::exception& error) {
    writeDebugOutput(fmt::format("Unable to save the settings file: {}\n", error.what()));
  }
  // The result is what the host reports after the attempt, whether or not the save threw.
  return host.pluginStatePersistence() == kPersistSession;
}

}  // namespace strobe95::standalone
