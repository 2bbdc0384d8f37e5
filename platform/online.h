#pragma once
// The local online service: one user (index 0) who is always signed in, that user's profile
// settings and protected saved data kept as files in the service folder (the documents folder
// unless a test sets another), and the user's earned achievements. Every whole-file write goes
// to a synced temporary file that is renamed into place and the folder then synced, so a crash or
// a full disk leaves the previous file or the new one intact, and a write reported done lasts.
// Results are online_result codes; errno holds the cause of ONLINE_FAILED.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int ONLINE_LOCAL_USER = 0;
constexpr int ONLINE_PROFILE_SETTING_COUNT = 3;
constexpr size_t ONLINE_PROFILE_SETTING_SIZE = 1000;
constexpr int ONLINE_ACHIEVEMENT_COUNT = 256;
constexpr size_t ONLINE_DATA_NAME_SIZE = 64;

enum online_result { ONLINE_OK = 0, ONLINE_MISSING = 1, ONLINE_DAMAGED = 2, ONLINE_FAILED = 3, ONLINE_REFUSED = 4 };

// Only user 0 exists, and it is always signed in.
bool online_user_signed_in(int user);

// Where the service keeps its files: `path`, or the documents folder when null. Forgets the
// cached achievements so they are read again from the new folder.
void online_set_folder(const char* path);
// The service folder; `create` makes it when missing.
bool online_folder(char* out, size_t capacity, bool create);
// The full path of a saved-data name, or false when the name is not a plain file name
// (letters, digits, '_', '-', '.', not starting with '.', shorter than ONLINE_DATA_NAME_SIZE).
bool online_data_path(char* out, size_t capacity, const char* name, bool create_folder);

// One piece of a file being written.
struct online_data_part {
  const void* data;
  size_t size;
};

// Saved data of a user: whole files written through a synced temporary file and a rename.
online_result online_saved_data_write(int user, const char* name, const online_data_part* parts, int count);
// Reads at most `limit` bytes from the start; `file_size` (when given) receives the whole length.
online_result online_saved_data_read(int user, const char* name, std::vector<uint8_t>& out, size_t limit = SIZE_MAX,
                                     int64_t* file_size = nullptr);
online_result online_saved_data_delete(int user, const char* name);
// Names of the user's saved data ending in `extension` (temporary files are never listed), at
// most `capacity`, in name order; the count, or -1 when the folder cannot be read.
int online_saved_data_list(int user, const char* extension, char (*names)[ONLINE_DATA_NAME_SIZE], int capacity);

// The steps of a whole-file write after its temporary file is complete and synced: the rename
// into place, then the sync of the folder that makes the rename last. A step that fails fails the
// write (errno says why); the file may then be in place but is reported as not written.
enum online_write_step { ONLINE_WRITE_RENAME = 0, ONLINE_WRITE_FOLDER_SYNC = 1 };
// Called before each step (tests stop the process there or inject a fault): false fails the step
// as the system would, with errno EIO.
using online_write_hook = bool (*)(const char* name, online_write_step step);
void online_set_write_hook(online_write_hook hook);

// The profile settings: three blobs of at most ONLINE_PROFILE_SETTING_SIZE bytes, kept in the
// one file "profile_settings.dat". A read fills `sizes` with each blob's length.
online_result online_profile_settings_write(int user, const uint8_t* const blobs[ONLINE_PROFILE_SETTING_COUNT],
                                            const size_t sizes[ONLINE_PROFILE_SETTING_COUNT]);
online_result online_profile_settings_read(int user, uint8_t blobs[][ONLINE_PROFILE_SETTING_SIZE],
                                           size_t sizes[ONLINE_PROFILE_SETTING_COUNT]);
// Splits the bytes of a "profile_settings.dat" into its blobs; ONLINE_DAMAGED when its header,
// counts or lengths do not hold.
online_result online_profile_settings_parse(const uint8_t* file, size_t size,
                                            uint8_t blobs[][ONLINE_PROFILE_SETTING_SIZE],
                                            size_t sizes[ONLINE_PROFILE_SETTING_COUNT]);

// Achievements earned by a user, kept in "achievements.dat". Ids 0..255.
bool online_achievement_earned(int user, int id);
online_result online_achievement_award(int user, int id);
