/*
 * Travik: moves whole tables between a database server and a transfer file.
 *
 * Every text that crosses this interface is a zero-terminated string in code page 936 (GBK).
 * Every export returns a result text: the empty string on success, otherwise a message. The
 * returned pointer stays valid until the next call into the library that produces a message.
 *
 * The host calls the library from one thread, one call at a time.
 */
#ifndef TRAVIK_H
#define TRAVIK_H

#if defined(_WIN32)
#if defined(TRAVIK_BUILDING)
#define TRAVIK_API __declspec(dllexport)
#else
#define TRAVIK_API __declspec(dllimport)
#endif
/* Hosts of the original library call it with stdcall; on 64-bit Windows the keyword is
   ignored by the compiler, so one spelling serves both. */
#define TRAVIK_CALL __stdcall
#else
#define TRAVIK_API __attribute__((visibility("default")))
#define TRAVIK_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens the transfer file at path, or creates it after a Yes/No question. */
TRAVIK_API const char* TRAVIK_CALL OpenMdb(const char* path);
/* Closes the transfer file. Always succeeds. */
TRAVIK_API const char* TRAVIK_CALL CloseMdb(void);
/* Opens the server connection. database is an ODBC connection string (when it holds '=')
   or a data source name. */
TRAVIK_API const char* TRAVIK_CALL ConnectOracle(const char* user, const char* password,
                                                 const char* database);
/* Closes the server connection. Always succeeds. */
TRAVIK_API const char* TRAVIK_CALL DisConnectOracle(void);
/* Copies a server table, optionally filtered by a row condition, into the transfer file. */
TRAVIK_API const char* TRAVIK_CALL ExportTable(const char* table, const char* condition);
/* Copies a table of the transfer file into a server table. An empty destination means the
   source's name, an empty key name the one recorded in the file. unused is not looked at. */
TRAVIK_API const char* TRAVIK_CALL ImportTable(const char* source, const char* destination,
                                               const char* keyName, int unused);
/* Imports every table of the transfer file, stopping at the first failure. */
TRAVIK_API const char* TRAVIK_CALL ImportAll(int unused);
/* Lists the transfer file's tables, each name followed by ';'; "Error;" and the engine's text
   when the listing fails. */
TRAVIK_API const char* TRAVIK_CALL GetTableNameofMdb(void);
/* Shows text in a message box and returns it followed by " This a test". */
TRAVIK_API const char* TRAVIK_CALL ShowMe(const char* text);

/* Message box values, as on Windows. */
#define TRAVIK_MB_OK 0u
#define TRAVIK_MB_YESNO 4u
#define TRAVIK_IDOK 1
#define TRAVIK_IDYES 6
#define TRAVIK_IDNO 7

/* The library has no window. Where it would show a message box it calls this handler with the
   text (code page 936) and the box type (TRAVIK_MB_OK or TRAVIK_MB_YESNO); the handler returns
   the answer (TRAVIK_IDOK, TRAVIK_IDYES or TRAVIK_IDNO). A null handler removes the one set.
   Without a handler the text goes to standard error as UTF-8, an OK box is answered with
   TRAVIK_IDOK and a question with TRAVIK_IDNO. */
typedef int (*TravikMessageBoxHandler)(void* context, const char* text, unsigned type);
TRAVIK_API void TRAVIK_CALL TravikSetMessageBoxHandler(TravikMessageBoxHandler handler,
                                                       void* context);

/* Progress of the export and import: called every few thousand rows and at each table's end
   with the table's name (code page 936), the rows done so far and the rows in all, or -1 for
   total when it is not known. A null handler removes the one set. */
typedef void (*TravikProgressHandler)(void* context, const char* table, long long done,
                                      long long total);
TRAVIK_API void TRAVIK_CALL TravikSetProgressHandler(TravikProgressHandler handler,
                                                     void* context);

#ifdef __cplusplus
}
#endif

#endif /* TRAVIK_H */
