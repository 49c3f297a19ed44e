#include "platform/office/uno/uno_office.h"

#include <langinfo.h>
#include <locale.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/PropertyVetoException.hpp>
#include <com/sun/star/beans/UnknownPropertyException.hpp>
#include <com/sun/star/beans/XMultiPropertySet.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/beans/XPropertySetInfo.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/lang/XSingleServiceFactory.hpp>
#include <com/sun/star/lang/XTypeProvider.hpp>
#include <com/sun/star/reflection/InvocationTargetException.hpp>
#include <com/sun/star/reflection/ParamInfo.hpp>
#include <com/sun/star/reflection/ParamMode.hpp>
#include <com/sun/star/reflection/XIdlArray.hpp>
#include <com/sun/star/reflection/XIdlClass.hpp>
#include <com/sun/star/reflection/XIdlField2.hpp>
#include <com/sun/star/reflection/XIdlMethod.hpp>
#include <com/sun/star/reflection/XIdlReflection.hpp>
#include <com/sun/star/reflection/theCoreReflection.hpp>
#include <com/sun/star/script/Converter.hpp>
#include <com/sun/star/script/XInvocation2.hpp>
#include <com/sun/star/script/XTypeConverter.hpp>
#include <com/sun/star/uno/Exception.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include "platform/process.h"

namespace orb {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

std::string DefaultOfficeProgram() {
#ifdef ORB_OFFICE_PROGRAM_DIR
  std::filesystem::path p = std::filesystem::path(ORB_OFFICE_PROGRAM_DIR) / "soffice.bin";
  if (std::filesystem::exists(p)) return p.string();
#endif
  return {};
}

namespace {

struct TLocaleCategory {
  const char* Name;
  int Mask;
};
constexpr TLocaleCategory kLocaleCategories[] = {
    {"LC_CTYPE", LC_CTYPE_MASK},       {"LC_NUMERIC", LC_NUMERIC_MASK},
    {"LC_TIME", LC_TIME_MASK},         {"LC_COLLATE", LC_COLLATE_MASK},
    {"LC_MONETARY", LC_MONETARY_MASK}, {"LC_MESSAGES", LC_MESSAGES_MASK},
    {"LC_PAPER", LC_PAPER_MASK},       {"LC_NAME", LC_NAME_MASK},
    {"LC_ADDRESS", LC_ADDRESS_MASK},   {"LC_TELEPHONE", LC_TELEPHONE_MASK},
    {"LC_MEASUREMENT", LC_MEASUREMENT_MASK}, {"LC_IDENTIFICATION", LC_IDENTIFICATION_MASK}};

// Whether the C library loads the locale Name for the categories of Mask,
// and with UTF-8 characters when Utf8 is asked for.
bool LocaleLoads(int Mask, const std::string& Name, bool Utf8) {
  locale_t locale = ::newlocale(Mask, Name.c_str(), static_cast<locale_t>(nullptr));
  if (!locale) return false;
  const bool utf8 = !Utf8 || std::string(::nl_langinfo_l(CODESET, locale)) == "UTF-8";
  ::freelocale(locale);
  return utf8;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> SuiteLocaleEnvironment(
    const std::function<std::string(const std::string& Name)>& Env) {
  const std::string all = Env("LC_ALL"), lang = Env("LANG");
  // Each category as the caller's C library would name it, and whether it loads.
  std::vector<std::pair<std::string, bool>> named;
  bool asIs = true;
  for (const TLocaleCategory& c : kLocaleCategories) {
    std::string name = !all.empty() ? all : Env(c.Name);
    if (name.empty()) name = lang.empty() ? "C" : lang;
    const bool ctype = std::string(c.Name) == "LC_CTYPE";
    const bool loads = LocaleLoads(c.Mask, name, ctype);
    asIs = asIs && loads;
    named.emplace_back(std::move(name), loads);
  }
  if (asIs) return {};
  std::vector<std::pair<std::string, std::string>> env;
  for (std::size_t i = 0; i < named.size(); ++i) {
    const bool ctype = std::string(kLocaleCategories[i].Name) == "LC_CTYPE";
    env.emplace_back(kLocaleCategories[i].Name, named[i].second ? named[i].first : ctype ? "C.UTF-8" : "C");
  }
  env.emplace_back("LC_ALL", "");
  return env;
}

namespace {

// Whether a process that is not our child still runs: one that was killed
// stays a zombie until its parent collects it, and a zombie answers no call.
bool ProcessRuns(int pid) {
  if (pid <= 0 || ::kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const auto close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() || (line[close + 2] != 'Z' && line[close + 2] != 'X');
}

std::string EnvText(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

OUString U(const std::string& s) { return rtl::OStringToOUString(rtl::OString(s.c_str(), s.size()), RTL_TEXTENCODING_UTF8); }
std::string S(const OUString& s) {
  rtl::OString o = rtl::OUStringToOString(s, RTL_TEXTENCODING_UTF8);
  return std::string(o.getStr(), static_cast<std::size_t>(o.getLength()));
}

// The local UNO environment of this process: the type library, reflection and
// the type converter. Made once and never destroyed: UNO references that live
// until the static destructors run crash the process at exit.
struct TLocalUno {
  Reference<css::uno::XComponentContext> Context;
  Reference<css::reflection::XIdlReflection> Reflection;
  Reference<css::script::XTypeConverter> Converter;
};

// Whether LocalUno set URE_BOOTSTRAP itself: the setting names the runtime of
// the suite found at build time, which is this process's and not that of a
// suite started from another folder (ORB_OFFICE_PROGRAM), so the suite started
// never inherits it.
bool OwnUreBootstrap = false;

TLocalUno& LocalUno() {
  static TLocalUno* local = [] {
    if (!std::getenv("URE_BOOTSTRAP")) {
      std::filesystem::path program = DefaultOfficeProgram();
      if (!program.empty()) {
        ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + (program.parent_path() / "fundamentalrc").string()).c_str(),
                 0);
        OwnUreBootstrap = true;
      }
    }
    // The bridge writes to the suite's pipe; a suite that died or was ended
    // by the watchdog must give the caller an error, not end the process
    // with SIGPIPE.
    ::signal(SIGPIPE, SIG_IGN);
    auto* l = new TLocalUno;
    try {
      l->Context = cppu::defaultBootstrap_InitialComponentContext();
      l->Reflection = css::reflection::theCoreReflection::get(l->Context);
      l->Converter = css::script::Converter::create(l->Context);
    } catch (const css::uno::Exception& e) {
      throw EOfficeError("The office suite's runtime cannot be started: " + S(e.Message));
    }
    return l;
  }();
  return *local;
}

// The process that listens on the named pipe of the suite (the one that
// answers the calls made through it), or -1. The pipe is a Unix socket whose
// path ends in "OSL_PIPE_<uid>_<name>"; its listening socket is found by its
// inode among the open files of the processes.
int PipeListenerPid(const std::string& pipeName) {
  const std::string suffix = "/OSL_PIPE_" + std::to_string(::getuid()) + "_" + pipeName;
  std::set<std::string> inodes;
  std::ifstream unix("/proc/net/unix");
  std::string line;
  std::getline(unix, line);  // the header
  while (std::getline(unix, line)) {
    std::istringstream in(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (!(in >> num >> refs >> protocol >> flags >> type >> state >> inode >> path)) continue;
    if (state == "01" && path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0)
      inodes.insert("socket:[" + inode + "]");
  }
  if (inodes.empty()) return -1;
  std::error_code ec;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ec)) {
    const std::string name = process.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const int pid = std::stoi(name);
    if (pid == ::getpid()) continue;
    std::error_code fdError;
    for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", fdError)) {
      std::error_code linkError;
      const std::string target = std::filesystem::read_symlink(fd.path(), linkError).string();
      if (!linkError && inodes.count(target)) return pid;
    }
  }
  return -1;
}

std::string Describe(const css::uno::Exception& e, const Any& caught) {
  std::string type = S(caught.getValueTypeName());
  auto dot = type.rfind('.');
  if (dot != std::string::npos) type = type.substr(dot + 1);
  std::string message = S(e.Message);
  return message.empty() ? type : message + " (" + type + ")";
}

}  // namespace

struct TUnoOfficeBridge::TImpl : std::enable_shared_from_this<TImpl> {
  TUnoOfficeOptions Options;
  TChildProcess Suite;
  // The process that answers the calls: the one listening on the pipe. It
  // is the started one, or one the started suite handed its connection to
  // (the suite's own single-instance hand-over); the watchdog ends it.
  int Answering = -1;
  std::filesystem::path ProfileDir;
  std::string PipeName;
  Reference<css::uno::XComponentContext> RemoteContext;
  Reference<css::lang::XMultiComponentFactory> RemoteManager;
  Reference<css::lang::XSingleServiceFactory> InvocationFactory;
  int Generation = 0;  // counts connections; objects of an older one are gone
  int Starts = 0;
  std::atomic<long long> Calls{0};
  // The calls by what they did (see CallProfile).
  mutable std::mutex ProfileMutex;
  std::map<std::string, TUnoOfficeBridge::TCallStat> Profile;
  // Adds one call of What that started at Start to the profile.
  void Profiled(const std::string& What, std::chrono::steady_clock::time_point Start) {
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::lock_guard lock(ProfileMutex);
    TUnoOfficeBridge::TCallStat& stat = Profile[What];
    ++stat.Count;
    stat.Seconds += s;
  }

  // Watchdog.
  std::mutex Mutex;
  std::condition_variable Wake;
  std::thread Watchdog;
  bool Stopping = false;
  bool CallActive = false;
  long long CallSerial = 0;
  std::chrono::steady_clock::time_point Deadline;
  bool Hung = false;

  explicit TImpl(TUnoOfficeOptions options) : Options(std::move(options)) {
    Watchdog = std::thread([this] { WatchCalls(); });
  }
  ~TImpl() {
    {
      std::lock_guard lock(Mutex);
      Stopping = true;
    }
    Wake.notify_all();
    Watchdog.join();
    Disconnect();
  }

  void WatchCalls() {
    std::unique_lock lock(Mutex);
    while (!Stopping) {
      if (!CallActive) {
        Wake.wait(lock);
        continue;
      }
      long long serial = CallSerial;
      if (Wake.wait_until(lock, Deadline) == std::cv_status::timeout && CallActive && serial == CallSerial) {
        Hung = true;
        int pid = Suite.Pid();
        if (pid > 0) ::kill(-pid, SIGKILL), ::kill(pid, SIGKILL);  // collected by Disconnect
        if (Answering > 0 && Answering != pid) ::kill(Answering, SIGKILL);
        CallActive = false;
      }
    }
  }

  // Runs one remote call under the watchdog and turns UNO exceptions into
  // EOfficeError.
  template <class F>
  auto Guarded(F&& f) -> decltype(f()) {
    if (!RemoteContext.is()) throw EOfficeError("Офисный пакет не подключён.");
    {
      std::lock_guard lock(Mutex);
      CallActive = true;
      ++CallSerial;
      Hung = false;
      Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Options.CallTimeoutMs);
    }
    Wake.notify_all();
    ++Calls;
    auto done = [this] {
      std::lock_guard lock(Mutex);
      CallActive = false;
      return Hung;
    };
    try {
      if constexpr (std::is_void_v<decltype(f())>) {
        f();
        done();
      } else {
        auto r = f();
        done();
        return r;
      }
    } catch (const EOfficeError&) {
      done();
      throw;
    } catch (const css::reflection::InvocationTargetException& e) {
      if (done()) HungError();
      css::uno::Exception inner;
      if (e.TargetException >>= inner) throw EOfficeError(Describe(inner, e.TargetException));
      throw EOfficeError(Describe(e, Any(e)));
    } catch (const css::lang::DisposedException& e) {
      if (done()) HungError();
      Disconnect();
      throw EOfficeError("Связь с офисным пакетом потеряна: " + Describe(e, Any(e)));
    } catch (const css::uno::Exception& e) {
      if (done()) HungError();
      if (!Alive()) {
        Disconnect();
        throw EOfficeError("Офисный пакет завершился: " + Describe(e, Any(e)));
      }
      throw EOfficeError(Describe(e, Any(e)));
    }
  }

  // Whether the process that answers still runs (the started one is
  // collected when it has ended).
  bool Alive() {
    const bool started = Suite.Running();
    std::lock_guard lock(Mutex);
    if (Answering > 0 && Answering != Suite.Pid()) return ProcessRuns(Answering);
    return started;
  }

  // Whether the suite still answers on this connection: its process runs and
  // the connection carries a call. A suite that died (killed, crashed, ended
  // by the watchdog) may still be collected, or its connection still be
  // noticed as gone, when a new operation begins: the connection itself is
  // asked, and a disposed one is a dead suite. A hung one is ended by the
  // watchdog within the call time-out.
  bool Answers() {
    if (!Alive()) return false;
    try {
      return Guarded([&] {
        const auto start = std::chrono::steady_clock::now();
        const bool answered = RemoteContext->getServiceManager().is();
        Profiled("probe", start);
        return answered;
      });
    } catch (const EOfficeError&) {
      return false;
    }
  }

  [[noreturn]] void HungError() {
    Disconnect();
    throw EOfficeError("Офисный пакет не ответил за " + std::to_string(Options.CallTimeoutMs / 1000) +
                       " с и был остановлен; при следующем обращении он будет запущен заново.");
  }

  void Disconnect() {
    InvocationFactory.clear();
    RemoteManager.clear();
    RemoteContext.clear();
    {
      std::lock_guard lock(Mutex);
      if (Answering > 0 && Answering != Suite.Pid()) ::kill(Answering, SIGKILL);
      Answering = -1;
      Suite.Kill();
    }
    std::error_code ec;
    if (!ProfileDir.empty()) std::filesystem::remove_all(ProfileDir, ec);
    ProfileDir.clear();
    ++Generation;
  }

  void Terminated() {
    {
      std::lock_guard lock(Mutex);
      Suite.Wait(10000);
    }
    Disconnect();
  }

  std::string ProgramPath() const {
    if (!Options.Program.empty()) return Options.Program.string();
    if (const char* p = std::getenv("ORB_OFFICE_PROGRAM"); p && *p) return p;
    return DefaultOfficeProgram();
  }

  std::string LogTail() const {
    std::ifstream in(ProfileDir / "suite.log");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    if (s.size() > 400) s = s.substr(s.size() - 400);
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s.empty() ? "" : " (" + s + ")";
  }

  // A new profile makes the suite run its graphics self-tests at the first
  // start that accepts connections (half a minute on a busy machine). They
  // run only for a profile last used by an older version: the profile is
  // marked as used by this one.
  void SeedProfile(const std::filesystem::path& programDir) {
    std::ifstream rc(programDir / "bootstraprc");
    std::string line, version;
    while (std::getline(rc, line))
      if (line.rfind("ProductKey=", 0) == 0) version = line.substr(line.rfind(' ') + 1);
    if (version.empty() || version.find_first_not_of("0123456789.") != std::string::npos) return;
    std::filesystem::create_directories(ProfileDir / "profile" / "user");
    std::ofstream out(ProfileDir / "profile" / "user" / "registrymodifications.xcu");
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
           "oor:op=\"fuse\"><value>"
        << version << "</value></prop></item>\n</oor:items>\n";
  }

  void Connect() {
    std::string program = ProgramPath();
    if (program.empty() || !std::filesystem::exists(program))
      throw EOfficeError("Офисный пакет не найден" + (program.empty() ? std::string(".") : ": " + program));
    TLocalUno& local = LocalUno();

    std::random_device rd;
    std::string tag = std::to_string(::getpid()) + "_" + std::to_string(rd() % 1000000000);
    ProfileDir = std::filesystem::temp_directory_path() / ("orb-office-" + tag);
    std::filesystem::create_directories(ProfileDir);
    PipeName = "orb_office_" + tag;
    std::vector<std::string> argv = {program,
                                     "--headless",
                                     "--invisible",
                                     "--norestore",
                                     "--nologo",
                                     "--nodefault",
                                     "--nolockcheck",
                                     "-env:UserInstallation=file://" + (ProfileDir / "profile").string(),
                                     "--accept=pipe,name=" + PipeName + ";urp;StarOffice.ComponentContext"};
    // The suite's own temporary files (its lu*.tmp folders) go into a
    // folder of the profile's, removed with it however the suite ends.
    const std::filesystem::path temp = ProfileDir / "tmp";
    std::filesystem::create_directories(temp);
    TExecOptions env;
    env.Environment = {{"SAL_USE_VCLPLUGIN", "svp"}, {"TMPDIR", temp.string()}};
    if (OwnUreBootstrap) env.Unset = {"URE_BOOTSTRAP"};
    // Whatever the caller's locale (a service, cron, ssh without LANG), the
    // suite reads and writes file names in UTF-8.
    for (auto& variable : SuiteLocaleEnvironment([](const std::string& name) { return EnvText(name.c_str()); }))
      env.Environment.push_back(std::move(variable));
    // The suite ends with its caller however the caller ends (SIGTERM during
    // a protocol, a crash), and its profile goes with it.
    TExecOptions server = env;
    server.EndWithCaller = true;
    server.RemoveWithCaller = {ProfileDir};
    ++Starts;
    SeedProfile(std::filesystem::path(program).parent_path());
    // A fresh profile is made by a first run that ends after its start (with
    // exit code 81 or 0): a suite that accepted connections while making it
    // would end under its first client.
    {
      std::vector<std::string> init(argv.begin(), argv.end() - 1);
      init.push_back("--terminate_after_init");
      TChildProcess first;
      TExecResult r;
      if (first.Start(init, (ProfileDir / "suite.log").string(), server)) {
        const bool ended = first.Wait(Options.StartTimeoutMs);
        if (!ended) first.Kill();
        r = first.Result();
        r.TimedOut = !ended;
      } else {
        r = first.Result();
      }
      if (!r.Started || r.TimedOut || (r.ExitCode != 0 && r.ExitCode != 81)) {
        std::string how = !r.Started    ? "не запускается: " + r.Error
                          : r.TimedOut ? "не ответил за " + std::to_string(Options.StartTimeoutMs / 1000) +
                                             " с после запуска"
                          : r.Exited   ? "завершился при запуске с кодом " + std::to_string(r.ExitCode)
                                       : "завершился при запуске по сигналу " + std::to_string(r.Signal);
        std::string tail = r.Started && !r.TimedOut ? LogTail() : "";
        Disconnect();
        throw EOfficeError("Офисный пакет " + how + tail + ".");
      }
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Options.StartTimeoutMs);
    bool restarted = false;
    auto start = [&] {
      bool started;
      {
        std::lock_guard lock(Mutex);
        started = Suite.Start(argv, (ProfileDir / "suite.log").string(), server);
      }
      if (!started) {
        std::string why = Suite.Result().Error;
        Disconnect();
        throw EOfficeError("Офисный пакет не запускается: " + why);
      }
    };
    start();
    Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local.Context);
    OUString url = U("uno:pipe,name=" + PipeName + ";urp;StarOffice.ComponentContext");
    for (;;) {
      if (Suite.Wait(0)) {
        const TExecResult& r = Suite.Result();
        if (r.Exited && r.ExitCode == 81 && !restarted) {  // a fresh profile was made: start again
          restarted = true;
          start();
          continue;
        }
        std::string how = r.Exited ? "с кодом " + std::to_string(r.ExitCode) : "по сигналу " + std::to_string(r.Signal);
        std::string tail = LogTail();
        Disconnect();
        throw EOfficeError("Офисный пакет завершился при запуске " + how + tail + ".");
      }
      try {
        Reference<css::uno::XInterface> ctx = resolver->resolve(url);
        RemoteContext.set(ctx, UNO_QUERY_THROW);
        RemoteManager = RemoteContext->getServiceManager();
        InvocationFactory.set(
            RemoteManager->createInstanceWithContext(U("com.sun.star.script.Invocation"), RemoteContext),
            UNO_QUERY_THROW);
        const int listener = PipeListenerPid(PipeName);
        std::lock_guard lock(Mutex);
        Answering = listener > 0 ? listener : Suite.Pid();
        return;
      } catch (const css::connection::NoConnectException&) {
      } catch (const css::uno::Exception& e) {
        std::string why = Describe(e, Any(e));
        Disconnect();
        throw EOfficeError("Не удалось подключиться к офисному пакету: " + why);
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        Disconnect();
        throw EOfficeError("Офисный пакет не ответил за " + std::to_string(Options.StartTimeoutMs / 1000) +
                           " с после запуска.");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // Values.
  Any ToAny(const TOfficeValue& v);
  TOfficeValue FromAny(const Any& a, const std::string& origin = {});
  // Methods known to exist, by kind of object (the call that made it and
  // the interface it came as).
  std::map<std::string, std::set<std::string>> KnownMethods;
  // Whether objects of a kind take several properties in one call.
  std::map<std::string, bool> MultiPropertyKinds;
  // Whether objects of a kind have a property set, and the types of the
  // properties written through it (a property it lacks is of no type).
  std::map<std::string, bool> PropertySetKinds;
  std::map<std::string, std::map<std::string, css::uno::Type>> PropertyTypes;
  // The interfaces of the objects of a kind, and the methods called on them
  // without an invocation adapter (empty: the adapter is asked).
  std::map<std::string, std::vector<Reference<css::reflection::XIdlClass>>> KindInterfaces;
  std::map<std::string, std::map<std::string, Reference<css::reflection::XIdlMethod>>> DirectMethods;
  Any ConvertTo(const Any& a, const css::uno::Type& t) {
    if (a.getValueType() == t || t.getTypeClass() == css::uno::TypeClass_ANY) return a;
    return LocalUno().Converter->convertTo(a, t);
  }
  Any ConvertTo(const Any& a, const Reference<css::reflection::XIdlClass>& type) {
    return ConvertTo(a, css::uno::Type(type->getTypeClass(), type->getName()));
  }
  Reference<css::reflection::XIdlClass> Class(const std::string& typeName) {
    Reference<css::reflection::XIdlClass> c = LocalUno().Reflection->forName(U(typeName));
    if (!c.is()) throw EOfficeError("Unknown type of the office suite: " + typeName);
    return c;
  }
};

namespace {

class TUnoObject : public IOfficeObject {
 public:
  TUnoObject(std::shared_ptr<TUnoOfficeBridge::TImpl> bridge, Reference<css::uno::XInterface> object,
             std::string kind = {})
      : bridge_(std::move(bridge)), generation_(bridge_->Generation), object_(std::move(object)), kind_(std::move(kind)) {}

  const Reference<css::uno::XInterface>& Object() const { return object_; }

  TOfficeValue Invoke(const std::string& method, const TOfficeArgs& args) override {
    Sequence<Any> in(static_cast<sal_Int32>(args.size()));
    for (std::size_t i = 0; i < args.size(); ++i) in.getArray()[i] = bridge_->ToAny(args[i]);
    TOfficeValue result = bridge_->FromAny(bridge_->Guarded([&] {
      // An object of a known kind that has not been called through an adapter
      // yet is called through the method of its interface, found once for
      // its kind here: the suite's invocation adapter (an introspection of
      // the object) would cost more than the call.
      if (!invocation_.is()) {
        Any r;
        if (InvokeDirectly(method, in, r)) return r;
      }
      // Asking the suite's invocation adapter for a method the object lacks
      // ends the suite's process, so each method is looked up once first,
      // for each kind of object.
      std::set<std::string>& known = kind_.empty() ? known_ : bridge_->KnownMethods[kind_];
      if (!known.count(method)) {
        ++bridge_->Calls;
        const auto start = std::chrono::steady_clock::now();
        const bool has = Invocation()->hasMethod(U(method));
        bridge_->Profiled("lookup", start);
        if (!has) throw EOfficeError("The object has no method " + method);
        known.insert(method);
      }
      const Reference<css::script::XInvocation2>& invocation = Invocation();
      Sequence<sal_Int16> outIndex;
      Sequence<Any> out;
      const auto start = std::chrono::steady_clock::now();
      Any r = invocation->invoke(U(method), in, outIndex, out);
      bridge_->Profiled("invoke " + method, start);
      return r;
    }), method == "createInstance" && !args.empty() && args[0].Kind() == TOfficeValue::TKind::String
            ? method + "(" + args[0].AsString() + ")"
            : method);
    // A suite told to end (the Desktop's terminate) is let go; the next use
    // starts a new one.
    if (method == "terminate" && result.Kind() == TOfficeValue::TKind::Bool && result.AsBool())
      bridge_->Terminated();
    return result;
  }
  TOfficeValue GetProperty(const std::string& name) override {
    try {
      return bridge_->FromAny(bridge_->Guarded([&] {
        const Reference<css::script::XInvocation2>& invocation = Invocation();
        const auto start = std::chrono::steady_clock::now();
        Any r = invocation->getValue(U(name));
        bridge_->Profiled("get " + name, start);
        return r;
      }));
    } catch (const EOfficeError& e) {
      throw EOfficeError("Property " + name + ": " + e.Message());
    }
  }
  void SetProperty(const std::string& name, const TOfficeValue& value) override {
    Any a = bridge_->ToAny(value);
    try {
      bridge_->Guarded([&] {
        // An object of a known kind that has not been called otherwise is
        // written through its property set: the suite's invocation adapter
        // (an introspection of the object) would cost more than the write.
        if (!invocation_.is() && SetDirectly(name, a)) return;
        const Reference<css::script::XInvocation2>& invocation = Invocation();
        const auto start = std::chrono::steady_clock::now();
        invocation->setValue(U(name), a);
        bridge_->Profiled("set " + name, start);
      });
    } catch (const EOfficeError& e) {
      throw EOfficeError("Property " + name + ": " + e.Message());
    }
  }
  void SetProperties(const std::vector<std::pair<std::string, TOfficeValue>>& values) override {
    // The multi-property set takes the names sorted, each once.
    std::map<std::string, const TOfficeValue*> sorted;
    for (const auto& [name, value] : values) sorted[name] = &value;
    if (sorted.size() < 2 || !MultiPropertySet().is()) {
      IOfficeObject::SetProperties(values);
      return;
    }
    Sequence<OUString> names(static_cast<sal_Int32>(sorted.size()));
    Sequence<Any> anys(static_cast<sal_Int32>(sorted.size()));
    sal_Int32 i = 0;
    for (const auto& [name, value] : sorted) {
      names.getArray()[i] = U(name);
      anys.getArray()[i++] = bridge_->ToAny(*value);
    }
    const bool taken = bridge_->Guarded([&] {
      const auto start = std::chrono::steady_clock::now();
      try {
        multi_->setPropertyValues(names, anys);
        bridge_->Profiled("setPropertyValues", start);
        return true;
      } catch (const css::lang::IllegalArgumentException&) {
      } catch (const css::beans::UnknownPropertyException&) {
      } catch (const css::beans::PropertyVetoException&) {
      }
      return false;
    });
    // A value the list was refused for: one by one, so that the error names
    // the property.
    if (!taken) IOfficeObject::SetProperties(values);
  }

 private:
  // The object's multi-property set (empty when it has none), asked for once;
  // objects of a kind known to lack one are not asked.
  const Reference<css::beans::XMultiPropertySet>& MultiPropertySet() {
    RequireCurrent();
    if (!multiAsked_) {
      multiAsked_ = true;
      auto known = kind_.empty() ? bridge_->MultiPropertyKinds.end() : bridge_->MultiPropertyKinds.find(kind_);
      if (known != bridge_->MultiPropertyKinds.end() && !known->second) return multi_;
      multi_ = bridge_->Guarded([&] {
        const auto start = std::chrono::steady_clock::now();
        Reference<css::beans::XMultiPropertySet> m(object_, UNO_QUERY);
        bridge_->Profiled("query multi-property set", start);
        return m;
      });
      if (!kind_.empty()) bridge_->MultiPropertyKinds[kind_] = multi_.is();
    }
    return multi_;
  }

  // The method of that name of the object's one interface that has it, its
  // parameters all read only; empty when the kind is not known, the object
  // does not list its interfaces, or none or several have such a method.
  Reference<css::reflection::XIdlMethod> DirectMethod(const std::string& method) {
    std::map<std::string, Reference<css::reflection::XIdlMethod>>& methods = bridge_->DirectMethods[kind_];
    auto found = methods.find(method);
    if (found != methods.end()) return found->second;
    auto interfaces = bridge_->KindInterfaces.find(kind_);
    if (interfaces == bridge_->KindInterfaces.end()) {
      std::vector<Reference<css::reflection::XIdlClass>> classes;
      bridge_->Calls += 2;
      const auto start = std::chrono::steady_clock::now();
      Reference<css::lang::XTypeProvider> provider(object_, UNO_QUERY);
      if (provider.is())
        for (const css::uno::Type& type : provider->getTypes())
          if (type.getTypeClass() == css::uno::TypeClass_INTERFACE)
            if (Reference<css::reflection::XIdlClass> c = LocalUno().Reflection->forName(type.getTypeName()); c.is())
              classes.push_back(c);
      bridge_->Profiled("interfaces", start);
      interfaces = bridge_->KindInterfaces.emplace(kind_, std::move(classes)).first;
    }
    Reference<css::reflection::XIdlMethod> chosen;
    bool several = false;
    for (const Reference<css::reflection::XIdlClass>& c : interfaces->second) {
      Reference<css::reflection::XIdlMethod> m = c->getMethod(U(method));
      if (!m.is()) continue;
      // An interface inherited by several of the object's is one.
      if (chosen.is() && m->getDeclaringClass()->getName() != chosen->getDeclaringClass()->getName()) several = true;
      chosen = m;
    }
    if (several) chosen.clear();
    if (chosen.is())
      for (const css::reflection::ParamInfo& p : chosen->getParameterInfos())
        if (p.aMode != css::reflection::ParamMode_IN) chosen.clear();
    methods.emplace(method, chosen);
    return chosen;
  }

  // Calls the method through its interface, the arguments converted to its
  // parameters' types as the invocation adapter would convert them; false
  // (nothing called) when there is no such one method for the kind, the
  // arguments do not fit its parameters, or the call refuses them.
  bool InvokeDirectly(const std::string& method, const Sequence<Any>& in, Any& result) {
    if (kind_.empty()) return false;
    RequireCurrent();
    Reference<css::reflection::XIdlMethod> m = DirectMethod(method);
    if (!m.is()) return false;
    const Sequence<Reference<css::reflection::XIdlClass>> types = m->getParameterTypes();
    if (types.getLength() != in.getLength()) return false;
    Sequence<Any> args(in.getLength());
    try {
      for (sal_Int32 i = 0; i < in.getLength(); ++i) args.getArray()[i] = bridge_->ConvertTo(in[i], types[i]);
    } catch (const css::uno::Exception&) {
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
      result = m->invoke(Any(object_), args);
    } catch (const css::lang::IllegalArgumentException&) {
      return false;  // refused before the call (the method's own errors come as InvocationTargetException)
    }
    bridge_->Profiled("invoke " + method, start);
    return true;
  }

  // Writes a property through the object's property set, its value converted
  // to the property's type (looked up once for each kind of object) as the
  // invocation adapter would convert it; false when the object's kind is not
  // known, it has no property set, the property is not one of the set's, or
  // the set refuses the value (the adapter then writes it, or says why not).
  bool SetDirectly(const std::string& name, const Any& value) {
    if (kind_.empty()) return false;
    RequireCurrent();
    if (!propertySetAsked_) {
      propertySetAsked_ = true;
      auto known = bridge_->PropertySetKinds.find(kind_);
      if (known != bridge_->PropertySetKinds.end() && !known->second) return false;
      ++bridge_->Calls;
      const auto start = std::chrono::steady_clock::now();
      propertySet_.set(object_, UNO_QUERY);
      bridge_->Profiled("query property set", start);
      bridge_->PropertySetKinds[kind_] = propertySet_.is();
    }
    if (!propertySet_.is()) return false;
    std::map<std::string, css::uno::Type>& types = bridge_->PropertyTypes[kind_];
    auto type = types.find(name);
    if (type == types.end()) {
      // A property the set does not list is kept as of no type.
      bridge_->Calls += 3;
      const auto start = std::chrono::steady_clock::now();
      Reference<css::beans::XPropertySetInfo> info = propertySet_->getPropertySetInfo();
      css::uno::Type found;
      if (info.is() && info->hasPropertyByName(U(name))) found = info->getPropertyByName(U(name)).Type;
      type = types.emplace(name, found).first;
      bridge_->Profiled("property type", start);
    }
    if (type->second.getTypeClass() == css::uno::TypeClass_VOID) return false;
    Any converted;
    try {
      converted = bridge_->ConvertTo(value, type->second);
    } catch (const css::uno::Exception&) {
      return false;
    }
    const auto start = std::chrono::steady_clock::now();
    try {
      propertySet_->setPropertyValue(U(name), converted);
    } catch (const css::lang::IllegalArgumentException&) {
      return false;
    } catch (const css::beans::UnknownPropertyException&) {
      return false;
    } catch (const css::beans::PropertyVetoException&) {
      return false;
    }
    bridge_->Profiled("set " + name, start);
    return true;
  }

  // An object of a suite that was started again is gone.
  void RequireCurrent() const {
    if (generation_ != bridge_->Generation)
      throw EOfficeError("Объект офисного пакета недоступен: пакет был перезапущен.");
  }

  const Reference<css::script::XInvocation2>& Invocation() {
    RequireCurrent();
    if (!invocation_.is()) {
      Sequence<Any> args(1);
      args.getArray()[0] <<= object_;
      ++bridge_->Calls;
      // The invocation adapter is made by the suite's own factory, which
      // offers only this (old) way of passing the object.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
      const auto start = std::chrono::steady_clock::now();
      invocation_.set(bridge_->InvocationFactory->createInstanceWithArguments(args), UNO_QUERY_THROW);
#pragma GCC diagnostic pop
      bridge_->Profiled("adapter", start);
    }
    return invocation_;
  }

  std::shared_ptr<TUnoOfficeBridge::TImpl> bridge_;
  int generation_;
  Reference<css::uno::XInterface> object_;
  Reference<css::script::XInvocation2> invocation_;
  Reference<css::beans::XMultiPropertySet> multi_;
  bool multiAsked_ = false;
  Reference<css::beans::XPropertySet> propertySet_;
  bool propertySetAsked_ = false;
  std::string kind_;
  std::set<std::string> known_;
};

}  // namespace

Any TUnoOfficeBridge::TImpl::ToAny(const TOfficeValue& v) {
  using K = TOfficeValue::TKind;
  switch (v.Kind()) {
    case K::Empty:
      return Any();
    case K::Bool:
      return Any(v.AsBool());
    case K::Byte:
      return Any(static_cast<sal_Int8>(v.AsInteger()));
    case K::Short:
      return Any(static_cast<sal_Int16>(v.AsInteger()));
    case K::Long:
      return Any(static_cast<sal_Int32>(v.AsInteger()));
    case K::Hyper:
      return Any(static_cast<sal_Int64>(v.AsInteger()));
    case K::Float:
      return Any(static_cast<float>(v.AsDouble()));
    case K::Double:
      return Any(v.AsDouble());
    case K::String:
      return Any(U(v.AsString()));
    case K::Enum: {
      sal_Int32 value = static_cast<sal_Int32>(v.AsInteger());
      return Any(&value, css::uno::Type(css::uno::TypeClass_ENUM, U(v.TypeName())));
    }
    case K::Struct: {
      Reference<css::reflection::XIdlClass> cls = Class(v.TypeName());
      Any a;
      cls->createObject(a);
      for (std::size_t i = 0; i < v.MemberNames().size(); ++i) {
        Reference<css::reflection::XIdlField2> field(cls->getField(U(v.MemberNames()[i])), UNO_QUERY);
        if (!field.is()) throw EOfficeError("Unknown member " + v.MemberNames()[i] + " of " + v.TypeName());
        field->set(a, ConvertTo(ToAny(v.Items()[i]), field->getType()));
      }
      return a;
    }
    case K::Sequence: {
      if (v.TypeName().empty()) {
        Sequence<Any> s(static_cast<sal_Int32>(v.Items().size()));
        for (std::size_t i = 0; i < v.Items().size(); ++i) s.getArray()[i] = ToAny(v.Items()[i]);
        return Any(s);
      }
      Reference<css::reflection::XIdlClass> element = Class(v.TypeName());
      Reference<css::reflection::XIdlClass> cls = Class("[]" + v.TypeName());
      Any a;
      cls->createObject(a);
      Reference<css::reflection::XIdlArray> array = cls->getArray();
      array->realloc(a, static_cast<sal_Int32>(v.Items().size()));
      for (std::size_t i = 0; i < v.Items().size(); ++i)
        array->set(a, static_cast<sal_Int32>(i), ConvertTo(ToAny(v.Items()[i]), element));
      return a;
    }
    case K::Object: {
      auto* object = dynamic_cast<TUnoObject*>(v.AsObject().get());
      if (!object) throw EOfficeError("An object of another bridge cannot be passed to the office suite");
      return Any(object->Object());
    }
  }
  return Any();
}

TOfficeValue TUnoOfficeBridge::TImpl::FromAny(const Any& a, const std::string& origin) {
  using css::uno::TypeClass;
  switch (a.getValueTypeClass()) {
    case TypeClass::TypeClass_VOID:
      return {};
    case TypeClass::TypeClass_BOOLEAN:
      return TOfficeValue(*static_cast<const sal_Bool*>(a.getValue()) != 0);
    case TypeClass::TypeClass_BYTE:
      return TOfficeValue::Byte(*static_cast<const sal_Int8*>(a.getValue()));
    case TypeClass::TypeClass_SHORT:
      return TOfficeValue::Short(*static_cast<const sal_Int16*>(a.getValue()));
    case TypeClass::TypeClass_UNSIGNED_SHORT:
      return TOfficeValue::Long(*static_cast<const sal_uInt16*>(a.getValue()));
    case TypeClass::TypeClass_LONG:
      return TOfficeValue::Long(*static_cast<const sal_Int32*>(a.getValue()));
    case TypeClass::TypeClass_UNSIGNED_LONG:
      return TOfficeValue::Hyper(*static_cast<const sal_uInt32*>(a.getValue()));
    case TypeClass::TypeClass_HYPER:
    case TypeClass::TypeClass_UNSIGNED_HYPER:
      return TOfficeValue::Hyper(*static_cast<const sal_Int64*>(a.getValue()));
    case TypeClass::TypeClass_FLOAT:
      return TOfficeValue::Float(*static_cast<const float*>(a.getValue()));
    case TypeClass::TypeClass_DOUBLE:
      return TOfficeValue(*static_cast<const double*>(a.getValue()));
    case TypeClass::TypeClass_CHAR: {
      sal_Unicode c = *static_cast<const sal_Unicode*>(a.getValue());
      return TOfficeValue(S(OUString(&c, 1)));
    }
    case TypeClass::TypeClass_STRING:
      return TOfficeValue(S(*static_cast<const OUString*>(a.getValue())));
    case TypeClass::TypeClass_TYPE:
      return TOfficeValue(S(static_cast<const css::uno::Type*>(a.getValue())->getTypeName()));
    case TypeClass::TypeClass_ENUM:
      return TOfficeValue::Enum(S(a.getValueTypeName()), *static_cast<const sal_Int32*>(a.getValue()));
    case TypeClass::TypeClass_STRUCT:
    case TypeClass::TypeClass_EXCEPTION: {
      TOfficeValue s = TOfficeValue::Struct(S(a.getValueTypeName()));
      Reference<css::reflection::XIdlClass> cls = Class(S(a.getValueTypeName()));
      const Sequence<Reference<css::reflection::XIdlField>> fields = cls->getFields();
      for (const auto& f : fields) {
        Reference<css::reflection::XIdlField2> field(f, UNO_QUERY_THROW);
        s.SetMember(S(field->getName()), FromAny(field->get(a)));
      }
      return s;
    }
    case TypeClass::TypeClass_SEQUENCE: {
      std::string name = S(a.getValueTypeName());
      Reference<css::reflection::XIdlClass> cls = Class(name);
      Reference<css::reflection::XIdlArray> array = cls->getArray();
      std::vector<TOfficeValue> items;
      sal_Int32 n = array->getLen(a);
      for (sal_Int32 i = 0; i < n; ++i) items.push_back(FromAny(array->get(a, i)));
      std::string element = name.rfind("[]", 0) == 0 ? name.substr(2) : std::string();
      return TOfficeValue::Sequence(std::move(items), element == "any" ? std::string() : element);
    }
    case TypeClass::TypeClass_INTERFACE: {
      Reference<css::uno::XInterface> ref(a, UNO_QUERY);
      if (!ref.is()) return {};
      std::string kind = origin.empty() ? std::string() : origin + "|" + S(a.getValueTypeName());
      return TOfficeValue(std::make_shared<TUnoObject>(shared_from_this(), ref, kind));
    }
    case TypeClass::TypeClass_ANY:
      return {};
    default:
      throw EOfficeError("A value of the office suite that the bridge does not know: " + S(a.getValueTypeName()));
  }
}

TUnoOfficeBridge::TUnoOfficeBridge(TUnoOfficeOptions options) : impl_(std::make_shared<TImpl>(std::move(options))) {}

TUnoOfficeBridge::~TUnoOfficeBridge() { Shutdown(); }

void TUnoOfficeBridge::Shutdown() { impl_->Disconnect(); }

TOfficeObjectPtr TUnoOfficeBridge::ServiceManager() {
  // Every operation begins here: a suite that died since the last one is
  // replaced by a new one before the operation's first call.
  if (impl_->RemoteContext.is() && !impl_->Answers()) impl_->Disconnect();
  if (!impl_->RemoteContext.is()) impl_->Connect();
  return std::make_shared<TUnoObject>(impl_, impl_->RemoteManager);
}

int TUnoOfficeBridge::SuitePid() const {
  std::lock_guard lock(impl_->Mutex);
  if (impl_->Answering > 0 && ProcessRuns(impl_->Answering)) return impl_->Answering;
  return impl_->Suite.Pid();
}
int TUnoOfficeBridge::Starts() const { return impl_->Starts; }
long long TUnoOfficeBridge::Calls() const { return impl_->Calls; }
std::map<std::string, TUnoOfficeBridge::TCallStat> TUnoOfficeBridge::CallProfile() const {
  std::lock_guard lock(impl_->ProfileMutex);
  return impl_->Profile;
}
void TUnoOfficeBridge::ResetCallProfile() {
  std::lock_guard lock(impl_->ProfileMutex);
  impl_->Profile.clear();
}
void TUnoOfficeBridge::SetCallTimeoutMs(int ms) {
  std::lock_guard lock(impl_->Mutex);
  impl_->Options.CallTimeoutMs = ms;
}

}  // namespace orb
