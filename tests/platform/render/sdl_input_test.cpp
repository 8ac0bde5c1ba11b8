// SDL events into the engine: synthetic SDL events and a virtual game controller go through the
// same translation a real keyboard, mouse, touch screen and pad go through.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>

#include "gl_fixture.h"
#include "platform/input/input.h"
#include "platform/render/sdl_input.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

constexpr int kW = 320, kH = 240;

// The translator alone, on SDL's event queue without a window.
class SdlInputTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
        Input::Reset();
        Input::SetScreenSize(kW, kH);
        translator_ = std::make_unique<SdlInputTranslator>();
    }
    void TearDown() override {
        translator_.reset();
        Input::Reset();
        SDL_Quit();
    }
    // What the window does each frame: every queued event through the translator, then a frame.
    void PumpAndFrame() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) translator_->Handle(e, kW, kH);
        Frame();
    }
    void Key(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.scancode = code;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }
    void Finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = device;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }

    InputSystem input_{engine()};
    std::unique_ptr<SdlInputTranslator> translator_;
};

TEST_F(SdlInputTest, KeysReachInputAndItsDrivingAxes) {
    Key(SDL_SCANCODE_W, true);
    Key(SDL_SCANCODE_LEFT, true);
    PumpAndFrame();
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::W));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), -1);
    Key(SDL_SCANCODE_W, true, /*repeat=*/true);  // auto-repeat is not a new press
    PumpAndFrame();
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::W));
    EXPECT_TRUE(Input::GetKey(KeyCode::W));
    Key(SDL_SCANCODE_W, false);
    PumpAndFrame();
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::W));
    EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0);
}

TEST_F(SdlInputTest, MouseCoordinatesTurnBottomUpAndTouchCopiesAreIgnored) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 40;
    SDL_PushEvent(&e);
    SDL_Event copy = e;  // the mouse event SDL makes from a touch
    copy.button.which = SDL_TOUCH_MOUSEID;
    copy.button.button = SDL_BUTTON_RIGHT;
    SDL_PushEvent(&copy);
    PumpAndFrame();
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::mousePosition(), (Vector3{100, kH - 40.0f, 0}));
}

TEST_F(SdlInputTest, TouchDragsReportPhasesInPixels) {
    Finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f);
    PumpAndFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // SDL's big finger ids become small ones
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{80, 120}));
    Finger(SDL_FINGERMOTION, 9001, 0.5f, 0.25f);
    PumpAndFrame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{160, 180}));
    Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID);  // SDL's touch copy of the mouse
    Finger(SDL_FINGERUP, 9001, 0.5f, 0.25f);
    PumpAndFrame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    PumpAndFrame();
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(SdlInputTest, AVirtualControllerSteersThroughTheStandardMappingAndUnplugsCleanly) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "citybus test pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(device);
    ASSERT_NE(joy, nullptr);
    PumpAndFrame();  // the hot-plug event
    EXPECT_EQ(translator_->controllerCount(), 1);
    EXPECT_TRUE(Input::gamepadConnected());

    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 16384);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 16384);  // SDL: down
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    PumpAndFrame();
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftX), 0.5f, 0.01f);
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::LeftY), -0.5f, 0.01f);
    EXPECT_NEAR(Input::GetGamepadAxis(GamepadAxis::TriggerRight), 1.0f, 0.01f);
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
    EXPECT_NEAR(Input::GetAxis("Horizontal"), 0.5f, 0.05f);  // the steering the vehicle reads

    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(device);
    PumpAndFrame();
    EXPECT_EQ(translator_->controllerCount(), 0);
    EXPECT_FALSE(Input::gamepadConnected());
    EXPECT_EQ(Input::GetGamepadAxis(GamepadAxis::LeftX), 0);
    EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::South));
}

// The whole window: its event pump before the input system and the interface's event system.
class WindowEventsTest : public testing_support::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        Input::Reset();
        input_ = std::make_unique<InputSystem>(engine());
        events_ = std::make_unique<EventSystem>(engine());
    }
    void TearDown() override {
        events_.reset();
        input_.reset();
        Input::Reset();
        GlTest::TearDown();
    }
    void Push(SDL_Event e) { SDL_PushEvent(&e); }
    SDL_Event Mouse(Uint32 type, int x, int yFromTop) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = yFromTop;
            e.motion.state = SDL_BUTTON_LMASK;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = yFromTop;
        }
        return e;
    }
    SDL_Event WindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        e.window.windowID = window_->windowId();
        return e;
    }
    // A panel centred in the window under a fresh canvas.
    GameObject* Panel(const char* name) {
        if (!canvas_) {
            canvas_ = CreateUiObject("Canvas");
            canvas_->AddComponent<Canvas>();
        }
        GameObject* go = CreateUiObject(name, &canvas_->transform());
        go->GetComponent<RectTransform>()->SetSizeDelta({120, 80});
        go->AddComponent<Image>();
        return go;
    }

    std::unique_ptr<InputSystem> input_;
    std::unique_ptr<EventSystem> events_;
    GameObject* canvas_ = nullptr;
};

class PauseProbe : public Component {
public:
    std::vector<bool> calls;
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class DragProbe : public Component, public IDragHandler {
public:
    std::vector<Vector2> drags;
    void OnDrag(PointerEventData& e) override { drags.push_back(e.position); }
};

TEST_F(WindowEventsTest, AClickReachesAButton) {
    auto* button = Panel("Button")->AddComponent<Button>();
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    Frame();
    Push(Mouse(SDL_MOUSEBUTTONDOWN, kWidth / 2, kHeight / 2));
    Frame();
    Push(Mouse(SDL_MOUSEBUTTONUP, kWidth / 2, kHeight / 2));
    Frame();
    EXPECT_EQ(clicks, 1);
    // A press outside it clicks nothing.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, 5, 5));
    Frame();
    Push(Mouse(SDL_MOUSEBUTTONUP, 5, 5));
    Frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowEventsTest, ATouchDragReachesADragSurface) {
    auto* surface = Panel("Map")->AddComponent<DragProbe>();
    Frame();
    auto finger = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 3;
        e.tfinger.fingerId = 77;
        e.tfinger.x = x;
        e.tfinger.y = y;
        Push(e);
        Frame();
    };
    finger(SDL_FINGERDOWN, 0.5f, 0.5f);
    finger(SDL_FINGERMOTION, 0.6f, 0.5f);  // 32 px: past the drag threshold
    finger(SDL_FINGERMOTION, 0.65f, 0.45f);
    finger(SDL_FINGERUP, 0.65f, 0.45f);
    ASSERT_FALSE(surface->drags.empty());
    EXPECT_NEAR(surface->drags.back().x, 0.65f * kWidth, 1);
    EXPECT_NEAR(surface->drags.back().y, (1 - 0.45f) * kHeight, 1);
}

TEST_F(WindowEventsTest, FocusAndMinimiseBecomeApplicationPauses) {
    auto* probe = engine().CreateGameObject("probe")->AddComponent<PauseProbe>();
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    Frame();
    Push(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));  // still paused: nothing new
    Frame();
    Push(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));  // still minimised
    Frame();
    Push(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    Frame();
    // Only real changes reach the game: pauses and resumes alternate (a real window system may
    // add a pair of its own while the window maps), starting paused and ending running.
    ASSERT_GE(probe->calls.size(), 2u);
    for (size_t i = 0; i < probe->calls.size(); ++i) EXPECT_EQ(probe->calls[i], i % 2 == 0) << i;
    EXPECT_FALSE(probe->calls.back());
    EXPECT_FALSE(window_->paused());
}

TEST_F(WindowEventsTest, ResolutionRequestsWaitForTheWindowAndNeverOutgrowItsSurface) {
    Screen::SetResolution(400, 300, false);
    EXPECT_EQ(Screen::width(), kWidth);  // the window takes requests at its next poll
    Frame();
    // A real window takes the size; the offscreen driver's surface cannot change size, so there
    // Screen keeps reporting what is really drawn.
    const bool offscreen = std::string(window_->videoDriver()) == "offscreen";
    const int w = offscreen ? kWidth : 400, h = offscreen ? kHeight : 300;
    EXPECT_EQ(Screen::width(), w);
    EXPECT_EQ(Screen::height(), h);
    EXPECT_EQ(Input::screenWidth(), w);
    SolidCamera({0, 0, -10}, Color::green());
    PixelImage img = Shot();
    EXPECT_EQ(img.width, w);
    EXPECT_TRUE(Near(At(img, w - 1, h - 1), Color::green()));
}

TEST_F(WindowEventsTest, F12SavesAScreenshotAndClosingQuits) {
    std::filesystem::path dir = AssetDir() / "screenshots";
    // The window reads its screenshot folder at open; a second window aims it at the test's.
    window_.reset();
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.frameCap = 0;
    o.screenshotDir = dir.string();
    window_ = GameWindow::Open(o);
    ASSERT_NE(window_, nullptr);
    window_->Attach(engine());
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F12;
    Push(e);
    Frame();
    ASSERT_TRUE(window_->captureSucceeded()) << window_->lastCaptureError();
    ASSERT_TRUE(std::filesystem::exists(dir));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    Application::ResetQuit();
    Push(WindowEvent(SDL_WINDOWEVENT_CLOSE));
    Frame();
    EXPECT_TRUE(Application::quitRequested());
    Application::ResetQuit();
}

}  // namespace
