// Trusts the tests' own root certificate in the Wine prefix it runs in, or stops trusting
// it: the prefix's machine "Root" store, never the host's (Wine reads the host's bundle of
// authorities besides, and that is left alone).
//   TestRoot.exe add|remove [ROOT.cer]
// Without a file: the build's test root, <build>\pki\root.cer, two folders above this
// program. Exit code 0 when done.
#include <windows.h>

#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> ReadAll(const std::wstring& strPath)
{
    std::vector<BYTE> data;
    HANDLE hFile = CreateFileW(strPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return data;
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(hFile, &size) && size.QuadPart > 0 && size.QuadPart < (1 << 20)) {
        data.resize(static_cast<size_t>(size.QuadPart));
        DWORD nRead = 0;
        if (!ReadFile(hFile, data.data(), static_cast<DWORD>(data.size()), &nRead, nullptr) || nRead != data.size())
            data.clear();
    }
    CloseHandle(hFile);
    return data;
}

std::wstring BuildRoot()
{
    wchar_t szPath[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, szPath, MAX_PATH);
    std::wstring strFolder = szPath;
    for (int i = 0; i < 3; ++i)
        strFolder = strFolder.substr(0, strFolder.rfind(L'\\'));
    return strFolder + L"\\pki\\root.cer";
}

}  // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring strOperation = argc > 1 ? argv[1] : L"";
    if (strOperation != L"add" && strOperation != L"remove") {
        fprintf(stderr, "usage: TestRoot.exe add|remove [ROOT.cer]\n");
        return 2;
    }
    const std::wstring strFile = argc > 2 ? argv[2] : BuildRoot();
    const std::vector<BYTE> der = ReadAll(strFile);
    if (der.empty()) {
        fprintf(stderr, "TestRoot: cannot read %ls\n", strFile.c_str());
        return 1;
    }
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (!hStore) {
        fprintf(stderr, "TestRoot: the Root store cannot be opened, error %lu\n", GetLastError());
        return 1;
    }
    int nResult = 0;
    if (strOperation == L"add") {
        if (!CertAddEncodedCertificateToStore(hStore, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
            fprintf(stderr, "TestRoot: cannot add %ls, error 0x%08lx\n", strFile.c_str(), GetLastError());
            nResult = 1;
        }
    } else {
        // The store's copy of exactly this certificate: another root may carry its names.
        PCCERT_CONTEXT pWanted = CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
        PCCERT_CONTEXT pFound =
            pWanted ? CertFindCertificateInStore(hStore, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, pWanted, nullptr)
                    : nullptr;
        if (pFound && !CertDeleteCertificateFromStore(pFound)) {
            fprintf(stderr, "TestRoot: cannot remove %ls, error 0x%08lx\n", strFile.c_str(), GetLastError());
            nResult = 1;
        }
        if (pWanted)
            CertFreeCertificateContext(pWanted);
        // A removal lasts only once the store is written back.
        CertControlStore(hStore, 0, CERT_STORE_CTRL_COMMIT, nullptr);
    }
    CertCloseStore(hStore, 0);
    return nResult;
}
