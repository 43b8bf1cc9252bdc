/* A minimal host: loads the library by file name, calls ShowMe with a text given in UTF-8 and
   prints the answer in UTF-8. Hosts speak code page 936 to the library, so this one converts
   both ways with iconv. */
#include <dlfcn.h>
#include <iconv.h>
#include <stdio.h>
#include <string.h>

#include "travik.h"

/* Converts the whole NUL-terminated text and returns 0, or -1 when iconv has no such conversion,
   meets a sequence it cannot convert, or runs out of room. After -1, out may hold part of the text
   without a terminator, so callers must not print it. */
static int convert(const char* to, const char* from, const char* text, char* out, size_t size) {
  iconv_t cd = iconv_open(to, from);
  if (cd == (iconv_t)-1) return -1;
  char* in = (char*)text;
  size_t inLeft = strlen(text);
  char* outPtr = out;
  /* One byte stays reserved for the terminator, which strlen leaves out of the input: a 4096-byte
     buffer takes at most 4095 bytes of text. */
  size_t outLeft = size - 1;
  size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == (size_t)-1) return -1;
  *outPtr = '\0';
  return 0;
}

static int show_box(void* context, const char* text, unsigned type) {
  (void)context;
  char shown[4096];
  if (convert("UTF-8", "CP936", text, shown, sizeof shown) != 0) strcpy(shown, "?");
  printf("[message box] %s\n", shown);
  /* Nobody is asked here, so a Yes/No box gets No and any other box gets OK. */
  return type == TRAVIK_MB_YESNO ? TRAVIK_IDNO : TRAVIK_IDOK;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s LIBRARY TEXT\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  typedef const char* (*ShowMeFn)(const char*);
  typedef void (*SetHandlerFn)(TravikMessageBoxHandler, void*);
  ShowMeFn showMe = (ShowMeFn)dlsym(library, "ShowMe");
  SetHandlerFn setHandler = (SetHandlerFn)dlsym(library, "TravikSetMessageBoxHandler");
  if (!showMe || !setHandler) {
    fprintf(stderr, "%s does not export ShowMe and TravikSetMessageBoxHandler\n", argv[1]);
    return 1;
  }
  /* Installed before the call, so that a box raised inside ShowMe is printed by show_box. */
  setHandler(show_box, NULL);
  char text936[4096], result[8192];
  if (convert("CP936", "UTF-8", argv[2], text936, sizeof text936) != 0) {
    fprintf(stderr, "the text has no code page 936 form\n");
    return 2;
  }
  if (convert("UTF-8", "CP936", showMe(text936), result, sizeof result) != 0) {
    fprintf(stderr, "the answer is not code page 936 text\n");
    return 1;
  }
  printf("ShowMe: %s\n", result);
  setHandler(NULL, NULL);
  dlclose(library);
  return 0;
}
