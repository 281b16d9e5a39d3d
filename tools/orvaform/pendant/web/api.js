// Requests to the pendant's server. The token comes from the address the
// server printed ("?token=...") and goes with every request.
const token = new URLSearchParams(location.search).get('token') || '';

export class RequestFailed extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

async function send(method, path, body) {
  const options = { method, headers: { 'X-Pendant-Token': token } };
  if (body !== undefined) {
    options.headers['Content-Type'] = 'application/json';
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  let answer = {};
  try {
    answer = await response.json();
  } catch {
    answer = { error: `answer ${response.status} is no JSON` };
  }
  if (!response.ok) throw new RequestFailed(response.status, answer.error || `failed with ${response.status}`);
  return answer;
}

export const get = (path, params = {}) => send('GET', `${path}?${new URLSearchParams(params)}`);
export const post = (path, body = {}) => send('POST', path, body);

// Opens the stream of live updates; handlers maps event names to functions
// of the event's data.
export function listen(handlers, onState) {
  const source = new EventSource(`/api/v1/events?${new URLSearchParams({ token })}`);
  for (const [name, handler] of Object.entries(handlers)) {
    source.addEventListener(name, (event) => handler(JSON.parse(event.data)));
  }
  source.onopen = () => onState(true);
  source.onerror = () => onState(false);
  return source;
}
