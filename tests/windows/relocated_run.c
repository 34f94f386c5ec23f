// Runs a Windows program with its image away from its preferred base, as
// address-space randomisation places it, under a Windows (or Wine) whose
// loader would put a main program at its preferred base:
//
//   relocated_run.exe MAIN PROGRAM.exe
//
// MAIN is the address of the program's main in its preferred image (nm
// reads it from the debug file). The image is mapped here by hand: its
// preferred range reserved first, so that it lands elsewhere, its sections
// copied, its base relocations applied, its imports bound; then its main
// is called, and the program ends the process itself, with its own exit
// status. Where the image landed is written to standard error.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void fail(const char* what) {
    fprintf(stderr, "relocated_run: %s (error %lu)\n", what, GetLastError());
    exit(120);
}

static unsigned char* read_whole_file(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        fail("cannot open the program");
    fseek(file, 0, SEEK_END);
    long size = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* bytes = malloc((size_t)size);
    if (bytes == NULL || fread(bytes, 1, (size_t)size, file) != (size_t)size)
        fail("cannot read the program");
    fclose(file);
    return bytes;
}

static void copy_sections(unsigned char* image, const unsigned char* file,
                          IMAGE_NT_HEADERS* headers) {
    memcpy(image, file, headers->OptionalHeader.SizeOfHeaders);
    IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(headers);
    for (WORD index = 0; index < headers->FileHeader.NumberOfSections; ++index, ++section) {
        DWORD count = section->SizeOfRawData < section->Misc.VirtualSize
                          ? section->SizeOfRawData
                          : section->Misc.VirtualSize;
        memcpy(image + section->VirtualAddress, file + section->PointerToRawData, count);
    }
}

static void apply_relocations(unsigned char* image, IMAGE_NT_HEADERS* headers, ULONG_PTR delta) {
    IMAGE_DATA_DIRECTORY directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_BASERELOC];
    if (directory.Size == 0)
        fail("the program has no base relocations");
    unsigned char* block = image + directory.VirtualAddress;
    unsigned char* end = block + directory.Size;
    while (block < end) {
        IMAGE_BASE_RELOCATION* relocation = (IMAGE_BASE_RELOCATION*)block;
        if (relocation->SizeOfBlock == 0)
            break;
        WORD* entry = (WORD*)(relocation + 1);
        WORD* last = (WORD*)(block + relocation->SizeOfBlock);
        for (; entry < last; ++entry) {
            unsigned char* place = image + relocation->VirtualAddress + (*entry & 0xFFF);
            switch (*entry >> 12) {
            case IMAGE_REL_BASED_ABSOLUTE:
                break;
            case IMAGE_REL_BASED_HIGHLOW:
                *(DWORD*)place += (DWORD)delta;
                break;
            case IMAGE_REL_BASED_DIR64:
                *(ULONGLONG*)place += delta;
                break;
            default:
                fail("a base relocation of an unknown kind");
            }
        }
        block += relocation->SizeOfBlock;
    }
}

static void bind_imports(unsigned char* image, IMAGE_NT_HEADERS* headers) {
    IMAGE_DATA_DIRECTORY directory =
        headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    IMAGE_IMPORT_DESCRIPTOR* library = (IMAGE_IMPORT_DESCRIPTOR*)(image + directory.VirtualAddress);
    for (; library->Name != 0; ++library) {
        HMODULE module = LoadLibraryA((const char*)image + library->Name);
        if (module == NULL)
            fail("a DLL the program needs is missing");
        DWORD names_at =
            library->OriginalFirstThunk ? library->OriginalFirstThunk : library->FirstThunk;
        IMAGE_THUNK_DATA* name = (IMAGE_THUNK_DATA*)(image + names_at);
        IMAGE_THUNK_DATA* slot = (IMAGE_THUNK_DATA*)(image + library->FirstThunk);
        for (; name->u1.AddressOfData != 0; ++name, ++slot) {
            FARPROC function =
                IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)
                    ? GetProcAddress(module, (LPCSTR)IMAGE_ORDINAL(name->u1.Ordinal))
                    : GetProcAddress(
                          module, ((IMAGE_IMPORT_BY_NAME*)(image + name->u1.AddressOfData))->Name);
            if (function == NULL)
                fail("a function the program imports is missing");
            slot->u1.Function = (ULONG_PTR)function;
        }
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: relocated_run MAIN PROGRAM.exe\n");
        return 2;
    }
    unsigned char* file = read_whole_file(argv[2]);
    IMAGE_NT_HEADERS* headers = (IMAGE_NT_HEADERS*)(file + ((IMAGE_DOS_HEADER*)file)->e_lfanew);
    ULONG_PTR preferred = (ULONG_PTR)headers->OptionalHeader.ImageBase;
    SIZE_T size = headers->OptionalHeader.SizeOfImage;

    // The preferred range taken first, so that the image cannot land there.
    VirtualAlloc((void*)preferred, size, MEM_RESERVE, PAGE_NOACCESS);
    unsigned char* image =
        VirtualAlloc(NULL, size, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    if (image == NULL)
        fail("no room for the image");
    if ((ULONG_PTR)image == preferred)
        fail("the image landed at its preferred base");
    copy_sections(image, file, headers);
    apply_relocations(image, headers, (ULONG_PTR)image - preferred);
    bind_imports(image, headers);
    fprintf(stderr, "relocated_run: image at %p, preferred base %p\n", (void*)image,
            (void*)preferred);
    fflush(stderr);

    int (*program_main)(int, char**) =
        (int (*)(int, char**))(image + (strtoull(argv[1], NULL, 16) - preferred));
    char* arguments[] = {argv[2], NULL};
    return program_main(1, arguments);
}
