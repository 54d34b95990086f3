"""The embeddable player page of a demo video: a self-contained page that "plays" the video by itself.

It shows the title over a small animation in the video's colours and a progress bar that runs over the video's
duration, then shows that the video has ended (or starts again with loop=1). It loads nothing else.
"""

import html

from jpeg_thumbnail import picture_colours

_PAGE = """<!DOCTYPE html>
<html lang="{language}">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
  html, body {{ margin: 0; height: 100%; overflow: hidden; background: #101014; color: #fff;
    font-family: sans-serif; user-select: none; -webkit-user-select: none; cursor: default; }}
  #screen {{ position: absolute; inset: 0 0 56px 0; overflow: hidden;
    background: linear-gradient(180deg, {top} 0%, {bottom} 100%); }}
  .ball {{ position: absolute; width: 18vmin; height: 18vmin; border-radius: 50%; background: {sun};
    opacity: .85; animation: bounce 2.6s ease-in-out infinite alternate; }}
  .ball.two {{ width: 10vmin; height: 10vmin; animation-duration: 1.9s; animation-delay: -.7s; left: 60%; }}
  .hill {{ position: absolute; left: -10%; right: -10%; bottom: -30vmin; height: 50vmin; border-radius: 50%;
    background: {hill}; animation: sway 7s ease-in-out infinite alternate; }}
  @keyframes bounce {{ from {{ transform: translate(5vw, 5vh); }}
    to {{ transform: translate(70vw, 40vh); }} }}
  @keyframes sway {{ from {{ transform: translateX(-4%); }} to {{ transform: translateX(4%); }} }}
  #title {{ position: absolute; left: 0; right: 0; top: 38%; text-align: center; font-size: 5vmin;
    font-weight: bold; text-shadow: 0 2px 6px #000; padding: 0 5%; }}
  #state {{ position: absolute; left: 0; right: 0; top: 52%; text-align: center; font-size: 3vmin;
    text-shadow: 0 1px 4px #000; }}
  #bar {{ position: absolute; left: 0; right: 0; bottom: 0; height: 56px; background: #202028; }}
  #track {{ position: absolute; left: 16px; right: 150px; top: 24px; height: 8px; border-radius: 4px;
    background: #44444f; overflow: hidden; }}
  #progress {{ height: 100%; width: 0%; background: #e33; }}
  #time {{ position: absolute; right: 16px; top: 18px; font-size: 16px; font-variant-numeric: tabular-nums; }}
  body.ended .ball, body.ended .hill {{ animation-play-state: paused; }}
</style>
</head>
<body data-duration="{duration}" data-loop="{loop}">
<div id="screen">
  <div class="hill"></div>
  <div class="ball"></div>
  <div class="ball two"></div>
  <div id="title">{title}</div>
  <div id="state">Playing</div>
</div>
<div id="bar"><div id="track"><div id="progress"></div></div><div id="time">0:00</div></div>
<script>
(function () {{
  var duration = parseInt(document.body.getAttribute("data-duration"), 10) || 0;
  var loop = document.body.getAttribute("data-loop") === "1";
  var progress = document.getElementById("progress");
  var time = document.getElementById("time");
  var state = document.getElementById("state");
  var start = Date.now();
  function clock(seconds) {{
    var s = Math.floor(seconds);
    return Math.floor(s / 60) + ":" + ("0" + (s % 60)).slice(-2);
  }}
  function tick() {{
    var elapsed = (Date.now() - start) / 1000;
    if (duration > 0 && elapsed >= duration) {{
      if (loop) {{
        start = Date.now();
        elapsed = 0;
      }} else {{
        progress.style.width = "100%";
        time.textContent = clock(duration) + " / " + clock(duration);
        state.textContent = "The end";
        document.body.className = "ended";
        return;
      }}
    }}
    if (duration > 0) {{
      progress.style.width = (100 * elapsed / duration).toFixed(2) + "%";
      time.textContent = clock(elapsed) + " / " + clock(duration);
    }} else {{
      progress.style.width = ((elapsed * 10) % 100).toFixed(2) + "%";
      time.textContent = clock(elapsed);
    }}
    window.setTimeout(tick, 200);
  }}
  tick();
}})();
</script>
</body>
</html>
"""


def _css_colour(rgb):
    return "#%02x%02x%02x" % rgb


def player_page(video, query):
    """The page for `video`; `query` is the parsed query of the request (any keys are accepted)."""
    top, bottom = picture_colours(video.video_id)
    sun = tuple(min(255, c + 90) for c in top)
    hill = tuple(c * 2 // 3 for c in bottom)
    loop = "1" if query.get("loop") == "1" else "0"
    return _PAGE.format(
        language=html.escape(video.language or "en"),
        title=html.escape(video.title),
        top=_css_colour(top),
        bottom=_css_colour(bottom),
        sun=_css_colour(sun),
        hill=_css_colour(hill),
        duration=int(video.duration),
        loop=loop,
    )
