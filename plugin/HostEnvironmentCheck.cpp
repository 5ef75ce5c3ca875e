#include "Utf8Text.h"

#include <pwd.h>

#include <cstring>

// JUCE 7.0.5 makes juce::Strings of environment values and passwd fields with the
// CharPointer_UTF8 constructor (File ("~") from HOME or pw_dir, TMPDIR, JUCE_FONT_PATH, the
// XDG_* folders through SystemStats::getEnvironmentVariable, USER and pw_name for the logon
// name), which sizes its buffer by decoding and then copies the raw bytes: a value that is not
// UTF-8 (HOME=/home/n\xe0) writes past the end of the heap block, for example in the font-folder
// scan that the first editor starts. None of these goes through juce::String::fromUTF8, so the
// wrap in HostTextCheck.cpp never sees them.
//
// The plug-in is therefore linked with --wrap for getenv, secure_getenv, getpwuid, getpwnam,
// getpwuid_r and getpwnam_r (plugin/CMakeLists.txt). The linker (lld or GNU ld alike) sends
// every undefined reference to one of these names in the objects it links into the .so, JUCE's
// static library and the project's own, to the __wrap_ function here, and __real_ to the C
// library's. What it does not catch: calls made inside other shared libraries (libc itself,
// Xlib, fontconfig, libcurl), whose values never become a juce::String; a reference the
// compiler resolved inside one object (none: these are all C library functions); and the
// `environ` array, which JUCE only hands on to execve. The host's own environment is never
// changed: this only decides what the plug-in's code is told.
//
// Inside the plug-in a value that is not strict UTF-8 reads as unset. A passwd record with any
// string field that is not strict UTF-8 reads as not found: every caller in JUCE and in the
// plug-in handles a missing record (no home, no logon name), whereas blanking a field would
// mean writing into the C library's static record, which the host shares, and an empty pw_dir
// would make JUCE expand "~/x" to "/x".

extern "C"
{
    char* __real_getenv (const char* name);
    char* __real_secure_getenv (const char* name);
    passwd* __real_getpwuid (uid_t uid);
    passwd* __real_getpwnam (const char* name);
    int __real_getpwuid_r (uid_t uid, passwd* entry, char* buffer, size_t bufferSize, passwd** result);
    int __real_getpwnam_r (const char* name, passwd* entry, char* buffer, size_t bufferSize, passwd** result);

    char* __wrap_getenv (const char* name);
    char* __wrap_secure_getenv (const char* name);
    passwd* __wrap_getpwuid (uid_t uid);
    passwd* __wrap_getpwnam (const char* name);
    int __wrap_getpwuid_r (uid_t uid, passwd* entry, char* buffer, size_t bufferSize, passwd** result);
    int __wrap_getpwnam_r (const char* name, passwd* entry, char* buffer, size_t bufferSize, passwd** result);
}

namespace
{
bool isText (const char* value) noexcept
{
    return value == nullptr || isStrictUtf8 (value, std::strlen (value));
}

char* checkedValue (char* value) noexcept
{
    return value != nullptr && isText (value) ? value : nullptr;
}

bool isUsableRecord (const passwd* entry) noexcept
{
    return isText (entry->pw_name) && isText (entry->pw_passwd) && isText (entry->pw_gecos) && isText (entry->pw_dir) && isText (entry->pw_shell);
}

passwd* checkedRecord (passwd* entry) noexcept
{
    return entry != nullptr && isUsableRecord (entry) ? entry : nullptr;
}

/** The reentrant forms report "not found" as success with a null result, as POSIX has it. */
int checkedResult (int error, passwd** result) noexcept
{
    if (error == 0 && result != nullptr && *result != nullptr && !isUsableRecord (*result))
        *result = nullptr;

    return error;
}
} // namespace

extern "C" char* __wrap_getenv (const char* name)
{
    return checkedValue (__real_getenv (name));
}

extern "C" char* __wrap_secure_getenv (const char* name)
{
    return checkedValue (__real_secure_getenv (name));
}

extern "C" passwd* __wrap_getpwuid (uid_t uid)
{
    return checkedRecord (__real_getpwuid (uid));
}

extern "C" passwd* __wrap_getpwnam (const char* name)
{
    return checkedRecord (__real_getpwnam (name));
}

extern "C" int __wrap_getpwuid_r (uid_t uid, passwd* entry, char* buffer, size_t bufferSize, passwd** result)
{
    return checkedResult (__real_getpwuid_r (uid, entry, buffer, bufferSize, result), result);
}

extern "C" int __wrap_getpwnam_r (const char* name, passwd* entry, char* buffer, size_t bufferSize, passwd** result)
{
    return checkedResult (__real_getpwnam_r (name, entry, buffer, bufferSize, result), result);
}
